#pragma once
// The transfers of one line, for the window's session to own: it passes every byte the line receives
// through FromLine, which gives back the terminal's part and starts a ZMODEM receive by itself when
// the host starts a send (unless the settings turn that off); the Send, Receive and RawSend commands
// start the others. While Current() is set the transfer holds the line: see comm/line_transfer.h for the
// steps. Once it has ended, Finish() hands back its outcome and the line is the terminal's again.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/file_transfer.h"
#include "comm/line_transfer.h"
#include "comm/zmodem_start.h"

namespace tavlin {

struct TTransferSettings {
  std::filesystem::path DownloadFolder;  // as ChooseDownloadFolder gave it; made when a receive starts
  bool AutomaticReceive = true;          // a ZMODEM start from the host starts a receive
  bool Overwrite = false;                // a received file replaces one of the same name
};

class TLineTransfers final : public ILineTransfers {
 public:
  explicit TLineTransfers(TTransferSettings settings) : Settings(std::move(settings)) {}

  // Bytes the line received. Returns what the terminal shows: all of them while no transfer holds
  // the line, the text before a ZMODEM start, none while a transfer runs (a raw send's excepted).
  std::string FromLine(std::string_view bytes) override;

  bool Send(TTransferProtocol protocol, const std::vector<std::string>& files, std::string& failure) override;
  // xmodemName: the file to write for XMODEM, which carries no name; ZMODEM and YMODEM ignore it.
  bool Receive(TTransferProtocol protocol, const std::string& xmodemName, std::string& failure) override;
  bool RawSend(const std::string& file, std::string& failure) override;

  // The transfer holding the line, or nothing.
  ILineTransfer* Current() override { return Transfer.get(); }
  // The host's `rz` was seen waiting for files: the window may offer Send Files. Cleared on reading.
  bool TakeHostWaiting() { return std::exchange(HostWaiting, false); }
  // Why an automatic receive could not start (told once), empty when none failed.
  std::string TakeStartFailure() override { return std::exchange(StartFailure, {}); }
  // Once Current()->Ended(): its outcome; the transfer is let go of.
  std::optional<TTransferOutcome> Finish() override;

  bool AutomaticReceive() const override { return Settings.AutomaticReceive; }
  void SetAutomaticReceive(bool on) override { Settings.AutomaticReceive = on; }
  std::string DownloadFolder() const override { return Settings.DownloadFolder.string(); }
  const TTransferSettings& Config() const { return Settings; }
  void Configure(TTransferSettings settings) { Settings = std::move(settings); }

 private:
  bool StartReceive(TTransferProtocol protocol, const std::string& xmodemName, std::string_view firstBytes,
                    std::string& failure);
  TTransferSettings Settings;
  TZmodemSplitter Splitter;
  std::unique_ptr<ILineTransfer> Transfer;
  bool PassesText = false;  // a raw send leaves the line's bytes to the terminal
  bool HostWaiting = false;
  std::string StartFailure;
};

}  // namespace tavlin
