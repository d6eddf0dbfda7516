#pragma once
// The session on the line: the port link, the one owner of the open port; the transmit queue every
// sender writes to; the terminal the received bytes go to (today's or the ANSI one, as the port's
// settings say), with the host encoding's decoder and encoder, and the history of the lines that
// scroll off its top. The window holds one and sends through it alone; the dialogs and the dump
// get its queue (ILineWriter), the Configuration dialog its port (IPortControl).
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/cell_history.h"
#include "app/transmit_queue.h"
#include "comm/modem.h"
#include "comm/port_link.h"
#include "core/cell_terminal.h"
#include "core/history_lines.h"
#include "core/host_encoding.h"
#include "core/hz_terminal.h"
#include "platform/port_map.h"

namespace tavlin {

// The terminal a port's settings get. Today's terminal holds a byte a cell, which can say GB2312
// (and HZ over it) and nothing else: a port set to another encoding with emulation tavlin gets the
// ANSI emulation.
TPortTerminal TerminalInUse(const TPortTerminal& wanted);
// Why TerminalInUse gave another emulation than the one wanted, for the user; empty when it did not.
std::string TerminalInUseWarning(const TPortTerminal& wanted);

class TSession {
 public:
  // view: what the interpreter asks to follow the cursor and move the pixels; historyLines: how many
  // lines that scroll off are kept (0: none); ports: the ports' line ends and echo (none: as
  // received and typed).
  TSession(ICommDriver& driver, const TTermSettings& settings, TBell& bell, TTermModes& modes,
           TTermRequests& view, std::size_t historyLines, const TPortMap* ports = nullptr);
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  TPortLink& Port() { return Link; }
  const TPortLink& Port() const { return Link; }
  TTransmitQueue& Transmit() { return Queue; }
  const TTransmitQueue& Transmit() const { return Queue; }

  // Bytes for the line, behind whatever waits; nothing while no port is open.
  void Send(std::string_view bytes) { Queue.Write(bytes); }
  // The poll's share of sending: DTR raised again when Hang Up's time is over, then what waits
  // moves on as the line makes room.
  void FlushTransmit(THangUp::TTime now);

  // Hang Up on the loop's time: DTR dropped and, unless the program is quitting, raised again
  // DtrLowTime later by a flush; what is sent meanwhile waits in the queue and goes after.
  void HangUp(const TTermModes& modes, THangUp::TTime now);
  bool HangingUp() const { return Hanging.Holding(); }
  // Send Break on the loop's time: the break ends BreakTime later by a flush; what is sent meanwhile
  // waits in the queue.
  void SendBreak(THangUp::TTime now);
  // How long until DTR is to be raised again or the break to end; nullopt while nothing is held.
  std::optional<std::chrono::milliseconds> HeldRemaining(THangUp::TTime now) const;

  // While a file transfer holds the line, everything else sent waits in the queue.
  void HoldForTransfer(bool held);
  // Each piece read passes this first, when set: what it returns is the capture's and the
  // terminal's, the rest a file transfer's.
  std::function<std::string(std::string_view)> ReceiveFilter;

  // The bytes waiting on the port, read in pieces and applied in order: each piece goes to tap
  // first (the capture, the raw bytes), then through the port's receive map to the terminal. False when a
  // read found nothing, which ends the receive at once, as a one-byte read would.
  bool Receive(uint32_t waiting, const std::function<void(const Byte*, std::size_t)>& tap);

  // The line ends and echo of the port the settings name.
  TPortLine Line() const;
  // What was sent shown as the host would echo it: through the receive map to the terminal, while
  // a port is open.
  void Echo(std::string_view sent);
  // Bytes that came from the line outside a read (what a transfer held back once it ended): through
  // the receive map to the terminal.
  void ShowReceived(std::string_view bytes) {
    if (Term) ToTerminal(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
  }

  // The terminal the settings' port wants: the one chosen for it this run, else its TPortTerminal
  // (the default without a port map).
  TPortTerminal PortTerminal() const;
  // The settings' port wants kind from now on, this run, and gets it now (FollowTerminal).
  void ChoosePortTerminal(const TPortTerminal& kind);

  // The terminal, through its seam everywhere but in Screen save and the tests; none once ended.
  bool HasTerminal() const { return Term != nullptr; }
  ITerminal& Terminal() { return *Term; }
  const ITerminal& Terminal() const { return *Term; }
  // Today's terminal, or null when the port's is the ANSI one (and once ended).
  THzTerminal* HzTerminal() { return Hz; }
  const THzTerminal* HzTerminal() const { return Hz; }
  // The ANSI terminal, or null when the port's is today's (and once ended).
  TCellTerminal* CellTerminal() { return Cell; }
  const TCellTerminal* CellTerminal() const { return Cell; }
  // What the terminal in use was made for, as TerminalInUse gives it; Size is the screen's size
  // (60 x 80 for today's terminal).
  const TPortTerminal& TerminalKind() const { return Kind; }
  // Whether the terminal in use is the one wanted gets: the same emulation and, for the ANSI one,
  // the same encoding (today's terminal is the same for GB2312 and HZ; the size is the screen's own
  // once made, and follows the window).
  bool Holds(const TPortTerminal& wanted) const;
  // The terminal for kind: the one in use kept when it Holds kind (its encoding named anew, the far
  // end told again), else a new one (UseTerminal).
  void FollowTerminal(const TPortTerminal& kind);
  // The host encoding's encoder, for everything sent as text (typed, committed, pasted). For
  // today's terminal it is GB2312's for both GB2312 and HZ: the input modes add HZ's delimiters.
  THostEncoder& Encoder() { return *Encode; }
  const THostEncoder& Encoder() const { return *Encode; }

  // A new terminal for kind, as TerminalInUse gives it: its screen starts blank, the history stays,
  // the transmit queue is untouched; the open line's far end is told the terminal type and size.
  // Whoever shows the terminal attaches to the new one.
  void UseTerminal(const TPortTerminal& kind);
  // The ANSI screen's rows and columns cut or padded, nothing reflowed, and the far end told;
  // nothing for today's terminal, which is always 60 x 80.
  void ResizeTerminal(int cols, int rows);
  // The open line's far end told the terminal type and the screen's size.
  void TellTerminal();
  void EndTerminal();
  const THistoryLines& History() const { return Kept; }
  // The lines that scrolled off the ANSI emulation's main screen, as text.
  const TCellHistory& CellHistory() const { return CellKept; }

 private:
  // The received bytes through the receive map, to the terminal.
  void ToTerminal(const Byte* bytes, std::size_t count);

  void MakeTerminal(const TPortTerminal& kind);

  ICommDriver& Driver;
  const TTermSettings& Settings;
  TBell& Bell;
  TTermModes& Modes;
  TTermRequests& View;
  const TPortMap* Ports;
  std::string Mapped;  // ToTerminal's bytes after the map
  TPortLink Link;
  TTransmitQueue Queue;
  THangUp Hanging;
  TSendBreak Breaking;
  bool TransferHolds = false;
  bool Held() const { return Hanging.Holding() || Breaking.Holding() || TransferHolds; }
  THistoryLines Kept;     // the lines that scrolled off the top
  TCellHistory CellKept;  // the same of the ANSI emulation
  TPortTerminal Kind;
  std::array<std::optional<TPortTerminal>, 4> Chosen;  // ChoosePortTerminal's, per port
  // Declared before the terminal that holds a reference to the decoder, so they go after it.
  std::unique_ptr<THostDecoder> Decode;
  std::unique_ptr<THostEncoder> Encode;
  std::unique_ptr<ITerminal> Term;
  THzTerminal* Hz = nullptr;      // Term as today's terminal, when it is
  TCellTerminal* Cell = nullptr;  // Term as the ANSI one, when it is
};

}  // namespace tavlin
