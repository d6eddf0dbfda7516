#pragma once
// Files over the line by ZMODEM, YMODEM or XMODEM, through lrzsz's programs (sz, sb, sx to send; rz,
// rb, rx to receive), which every serial terminal uses: their standard input and output are the line.
// Here, the command each transfer runs and the bytes that cancel one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

enum class TTransferProtocol : uint8_t { Zmodem, Ymodem, Xmodem };
enum class TTransferDirection : uint8_t { Send, Receive };

struct TTransferRequest {
  TTransferProtocol Protocol = TTransferProtocol::Zmodem;
  TTransferDirection Direction = TTransferDirection::Receive;
  // Send: the files. Receive: nothing for ZMODEM and YMODEM, which carry the names; for XMODEM,
  // which carries none, the one name to write.
  std::vector<std::string> Files;
  // Receive: replace a file of the same name; otherwise the new one is renamed (name.0, name.1, ...).
  bool Overwrite = false;
};

// The program and its arguments, run in the download folder for a receive. A receive is restricted:
// the program refuses names with "/" or "..", so no file lands outside that folder.
std::vector<std::string> TransferCommand(const TTransferRequest& request);

// What stops a transfer at both ends: CAN five times (the protocols' abort), then as many
// backspaces, which erase them from a host's command line should the far end have stopped already.
inline constexpr std::string_view TransferCancel = "\x18\x18\x18\x18\x18\x08\x08\x08\x08\x08";

}  // namespace tavlin
