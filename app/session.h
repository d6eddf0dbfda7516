#pragma once
// The session on the line: the port link, the one owner of the open port; the transmit queue every
// sender writes to; the terminal the received bytes go to, and the history of the lines that
// scroll off its top. The window holds one and sends through it alone; the dialogs and the dump
// get its queue (ILineWriter), the Configuration dialog its port (IPortControl).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/transmit_queue.h"
#include "comm/modem.h"
#include "comm/port_link.h"
#include "core/history_lines.h"
#include "core/hz_terminal.h"
#include "platform/port_map.h"

namespace tavlin {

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

  // The terminal, through its seam everywhere but in Screen save and the tests; none once ended.
  bool HasTerminal() const { return Term != nullptr; }
  THzTerminal& Terminal() { return *Term; }
  const THzTerminal& Terminal() const { return *Term; }
  void EndTerminal() { Term.reset(); }
  const THistoryLines& History() const { return Kept; }

 private:
  // The received bytes through the receive map, to the terminal.
  void ToTerminal(const Byte* bytes, std::size_t count);

  const TTermSettings& Settings;
  const TPortMap* Ports;
  std::string Mapped;  // ToTerminal's bytes after the map
  TPortLink Link;
  TTransmitQueue Queue;
  THangUp Hanging;
  TSendBreak Breaking;
  bool TransferHolds = false;
  bool Held() const { return Hanging.Holding() || Breaking.Holding() || TransferHolds; }
  THistoryLines Kept;  // the lines that scrolled off the top
  std::unique_ptr<THzTerminal> Term;
};

}  // namespace tavlin
