#pragma once
// The client side of the telnet protocol (RFC 854) between a connection's bytes and the terminal's:
// option negotiation by the Q method of RFC 1143, so that no exchange of offers can loop, and the
// few options a terminal needs: BINARY both ways (so 8-bit GBK and Big5 pass), SGA both ways, ECHO
// from the server, our terminal type (RFC 1091) and our window size (RFC 1073). Every other option is
// refused. No sockets here: bytes in, bytes out.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tavlin {

namespace telnet {
inline constexpr uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Ga = 249,
                         Brk = 243, Nop = 241, Se = 240;
inline constexpr uint8_t OptBinary = 0, OptEcho = 1, OptSga = 3, OptTtype = 24, OptNaws = 31;
inline constexpr uint8_t TtypeIs = 0, TtypeSend = 1;
}  // namespace telnet

// One side's view of one option, as RFC 1143 keeps it.
enum class TOptionState : uint8_t { No, Yes, WantNo, WantYes };

class TTelnetProtocol {
 public:
  // TerminalType is what TTYPE answers ("XTERM-256COLOR", "ANSI", "VT100").
  TTelnetProtocol(std::string terminalType, uint16_t columns, uint16_t rows);

  // The offers a client makes on connecting, to be sent first.
  void Start(std::string& toNetwork);
  // Takes bytes from the network: the host's data is appended to toTerminal, the answers the
  // negotiation owes to toNetwork. A command split between two calls is held until it is whole.
  void Receive(std::string_view fromNetwork, std::string& toTerminal, std::string& toNetwork);
  // The terminal's bytes as they go on the network: IAC doubled, and outside BINARY a CR that no LF
  // follows sent as CR NUL.
  void Send(std::string_view fromTerminal, std::string& toNetwork) const;
  // A new window size; told to the server at once when it has agreed to hear it.
  void Resize(uint16_t columns, uint16_t rows, std::string& toNetwork);
  // The type TTYPE answers from now on; the server learns it when it next asks.
  void SetTerminalType(std::string terminalType) { TerminalType = std::move(terminalType); }
  void SendBreak(std::string& toNetwork) const;
  void SendNop(std::string& toNetwork) const;

  TOptionState Ours(uint8_t option) const { return Us[option]; }
  TOptionState Theirs(uint8_t option) const { return Him[option]; }
  // The server echoes what we send, so the terminal should not.
  bool ServerEchoes() const { return Him[telnet::OptEcho] == TOptionState::Yes; }

 private:
  enum class TParse : uint8_t { Data, Cr, Iac, Verb, Sub, SubIac };

  void Command(uint8_t verb, uint8_t option, std::string& toNetwork);
  void SubNegotiation(std::string& toNetwork);
  void AskToEnable(bool ours, uint8_t option, std::string& toNetwork);
  void SendWindowSize(std::string& toNetwork) const;
  bool BinaryIn() const { return Him[telnet::OptBinary] == TOptionState::Yes; }

  std::string TerminalType;
  uint16_t Columns, Rows;
  std::array<TOptionState, 256> Us{}, Him{};
  // RFC 1143's queue bit: while waiting for an answer, the opposite request came.
  std::array<bool, 256> UsQueued{}, HimQueued{};
  TParse State = TParse::Data;
  uint8_t PendingVerb = 0;
  std::string SubBuffer;
  bool SubOverflow = false;
};

}  // namespace tavlin
