#pragma once
// The Transfer menu (commands 221 to 229) as a piece the window holds: Send and Receive Files by
// ZMODEM, YMODEM and XMODEM through the transfer engine (comm/line_transfer.h), Raw Send, Cancel
// Transfer and the automatic ZMODEM receive's switch. While a transfer runs the line is its own:
// the received bytes go to it (the poll's filter), everything else sent waits, and the status line
// shows the file, the bytes and the rate; once it ends the status line says how, and what the host
// sent after it is the terminal's again.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/status_report.h"
#include "comm/line_transfer.h"
#include "comm/port_link.h"
#include "platform/dialog_host.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/window_host.h"

namespace tavlin {

inline constexpr int CM_SENDZMODEM = 221, CM_SENDYMODEM = 222, CM_SENDXMODEM = 223, CM_RECEIVEZMODEM = 224,
                     CM_RECEIVEYMODEM = 225, CM_RECEIVEXMODEM = 226, CM_RAWSEND = 227,
                     CM_CANCELTRANSFER = 228, CM_AUTOZMODEM = 229;

// The settings file's section for transfers: "Download Folder=PATH" (where received files land)
// and "Automatic ZMODEM=off" (a ZMODEM start from the host is then shown as text).
inline constexpr const char* TransfersSection = "Transfers";
struct TTransferKeys {
  std::string DownloadFolder;  // empty: the default one
  bool AutomaticReceive = true;
};
// The section's keys; a value not understood is told in problems and left out.
TTransferKeys ReadTransferKeys(const TProfileText& iniFile, std::vector<std::string>& problems);

// "512 bytes", "1.5 KiB", "2.3 MiB": the status line's figures.
std::string ByteCountText(uint64_t bytes);
// What the status line shows while a transfer runs: "ZMODEM receive: a.bin 12 345 of 1.0 MiB, 11.2 KiB/s".
std::string TransferProgressText(std::string_view what, const TTransferProgress& progress);
// What it shows once one has ended: "received a.bin into /home/u/Downloads", "cancelled: ...".
std::string TransferOutcomeText(std::string_view what, const TTransferOutcome& outcome,
                                std::string_view folder);

class TTransferFeature {
 public:
  // transfers null: the Transfer commands do nothing (a window without the engine, as in tests of
  // its other work). saveAutomatic: keeps the automatic receive's switch in the settings file.
  TTransferFeature(ILineTransfers* transfers, IWindowHost& host, IMessageBox& box, IDialogHost* dialogs,
                   TStatusReport& status, std::function<void(const std::string&)> warn,
                   std::function<void(bool)> saveAutomatic);

  // The menu's check mark for the automatic receive, once the menu is set.
  void ShowMenuState();
  // A command 221 to 229; false for any other number.
  bool Command(int command);
  bool Running() const { return Transfers && Transfers->Current(); }

  // The poll's filter: the bytes the line received, the terminal's part of them returned.
  std::string FromLine(std::string_view bytes);
  // True while the transfer cannot take more of the line's bytes now: the port keeps them.
  bool LineFull() const;
  // The poll's share of a transfer that runs: the program moved on, its bytes to the line, the
  // status line brought up to date. An ended transfer is finished here: what the host sent after it
  // comes back (for the terminal). Returns whether bytes moved, so the loop looks again at once.
  bool Poll(TPortLink& port, std::string& forTerminal);
  // The window closes while a transfer runs: it is cancelled, the cancel put on the line and its
  // partial file named as such, waiting for the program at most a couple of seconds.
  void Abandon(TPortLink& port);
  // How long the loop may sleep while a transfer runs; nullopt when none runs.
  std::optional<std::chrono::milliseconds> WakeAfter() const;
  // The running transfer's descriptors (its program's pipes): the loop wakes when one is ready.
  std::vector<pollfd> Watches() const;

 private:
  void StartSend(TTransferProtocol protocol);
  void StartReceive(TTransferProtocol protocol);
  void StartRawSend();
  bool ChooseFile(std::string_view caption, TFileDialogForm form, std::string& path);
  void Started(bool ok, std::string what, const std::string& failure);
  void Ended(const TTransferOutcome& outcome);

  ILineTransfers* Transfers;
  IWindowHost& Host;
  IMessageBox& Box;
  IDialogHost* Dialogs;
  TStatusReport& Status;
  std::function<void(const std::string&)> Warn;
  std::function<void(bool)> SaveAutomatic;
  std::string What;        // "ZMODEM receive", "Raw send" ...: the one running
  std::string LastFolder;  // where the file dialog was last left
  std::chrono::steady_clock::time_point LastShown{};
};

}  // namespace tavlin
