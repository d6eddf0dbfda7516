#pragma once
// The terminal window: owns the screen buffer, the port, the escape interpreter's state, the font
// metrics and the input mode, and sends every menu command and window message to its handler
// (Dispatch, in term_window.cpp). Its state is its own: the program works it through the
// operations below, tests and benchmarks look inside through TTermWindowView.
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/capture_feature.h"
#include "app/hex_view.h"
#include "app/line_toggles.h"
#include "app/history_feature.h"
#include "app/scroller.h"
#include "app/selection.h"
#include "app/selection_feature.h"
#include "app/session.h"
#include "app/status_report.h"
#include "app/term_input.h"
#include "app/term_view.h"
#include "app/transfer_feature.h"
#include "core/bell.h"
#include "core/history_lines.h"
#include "core/hz_terminal.h"
#include "core/term_modes.h"
#include "files/screen_save.h"
#include "platform/append_file.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/comm_driver.h"
#include "platform/device_context.h"
#include "platform/dialog_host.h"
#include "platform/event_loop.h"
#include "platform/history_view.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/status_line.h"
#include "platform/text/display_text.h"
#include "platform/window_host.h"
#include "settings/directory.h"
#include "settings/term_settings.h"

namespace tavlin {

// Menu commands.
inline constexpr int CM_HZON = 101, CM_OFFHZ = 102, CM_AUTOHZ = 103, CM_REDRAW = 111,
                     CM_CHANGEDELIMITER = 112, CM_SCREENSAVE = 113, CM_FILEDUMP = 114, CM_CAPTURE = 115,
                     CM_HISTORY = 116, CM_RESETDELIMITER = 119, CM_DIAL = 201, CM_CONFIGURE = 202,
                     CM_HANGUP = 203, CM_INITMODEM = 204, CM_QUIT = 209, CM_HELPTOPICS = 901, CM_ABOUT = 909;
inline constexpr int CM_COPY = 117, CM_PASTE = 118;
// The terminal font: the Font dialog, and a size step larger, smaller or back to the chosen size.
inline constexpr int CM_FONT = 131, CM_FONTLARGER = 132, CM_FONTSMALLER = 133, CM_FONTRESET = 134;
inline constexpr int CM_STOPPASTE = 135;
// Capture to File with the time each line began before it.
inline constexpr int CM_CAPTURESTAMPED = 136;
// A break on the line (Ctrl+Shift+B too), for boot loaders and a console's magic SysRq.
inline constexpr int CM_SENDBREAK = 205;
// The port closed and opened again at once: a network line connects anew, a device is taken again.
inline constexpr int CM_RECONNECT = 206;
// The dialling directory: its entries listed, dialled, added, edited and removed.
inline constexpr int CM_DIRECTORY = 207;
// The port's host encoding and emulation, chosen while connected and saved for the port.
inline constexpr int CM_ENCODING_GB2312 = 141, CM_ENCODING_GBK = 142, CM_ENCODING_GB18030 = 143,
                     CM_ENCODING_BIG5 = 144, CM_ENCODING_UTF8 = 145, CM_ENCODING_HZ = 146;
inline constexpr int CM_EMULATION_TAVLIN = 151, CM_EMULATION_ANSI = 152;
// The encoding an Encoding menu command stands for; none for any other number.
std::optional<THostEncoding> EncodingOfCommand(int command);

inline constexpr const char* TermCaption = "Tavlin 1.5 for Ost";

// What the window works with, all owned elsewhere and living longer than the window.
struct TTermWindowDeps {
  IWindowHost& Host;
  ICommDriver& Comm;
  IClock& Clock;
  IMessageBox& Box;
  TBell& Bell;
  TTermSettings& Settings;  // the program-wide settings record
  // The dialogs and the loop that a long command (File dump) keeps turning; a window without them
  // (as in the tests of its other work) leaves the dialog commands doing nothing.
  IDialogHost* Dialogs = nullptr;
  IEventLoop* Loop = nullptr;
  // The status line under the screen, and where a port that could not be opened is told of once
  // (standard error); a window without them shows and tells nothing.
  IStatusLine* StatusLine = nullptr;
  std::function<void(const std::string&)> Warn{};
  // The settings file as the program read it at start, so it is read once: the application loads
  // the settings record from it (TTermApp::LoadSettingsOnce).
  const TProfileText* StartSettingsFile = nullptr;
  // The desktop's clipboard and PRIMARY selection; without it Copy and Paste do nothing.
  IClipboard* Clipboard = nullptr;
  // Opens a capture file; without it, OpenAppendFile (platform/append_file.h).
  std::function<std::unique_ptr<IAppendFile>(const std::string& path, std::string& why)> OpenCaptureFile{};
  // How many lines that scroll off the top are kept (0: none), and the history window's maker; a
  // window without one leaves History ... doing nothing.
  std::size_t HistoryLines = THistoryLines::DefaultCapacity;
  std::function<std::unique_ptr<IHistoryView>(IHistoryClient&)> MakeHistoryView{};
  // The hex view's window maker (a history window titled for it); without it Hex View does nothing.
  TMakeHexView MakeHexView{};
  // The ports' line ends and local echo (the settings' port map); without it, as received and typed.
  // The Communication menu's line switches change it for the port in use.
  TPortMap* Ports = nullptr;
  // For the Directory: makes the port of this index (closed meanwhile) the line of a network or
  // program address for the rest of the run, false when it cannot; and why a settings file could
  // have been written by someone else ("" when only the user could have), so that an exec: entry
  // from it is refused. Without the first an entry opens no line; without the second it runs none.
  std::function<bool(int index, const std::string& device, bool mayRunProgram)> UseLine{};
  std::function<std::string(const std::string& path)> WhyNotPrivate{};
  // The settings record was loaded by the application; without it the window reads its IniPath.
  bool SettingsLoaded = false;
  // The file transfers of the line (the Transfer menu); without them the menu does nothing.
  ILineTransfers* Transfers = nullptr;
};

class TTermWindow : public IWindowClient {
 public:
  // modes: the terminal's modes, owned by the application and living longer than the window.
  TTermWindow(const TTermWindowDeps& deps, TTermModes& modes, std::string_view caption);
  ~TTermWindow() override;
  TTermWindow(const TTermWindow&) = delete;
  TTermWindow& operator=(const TTermWindow&) = delete;

  // The class library's steps.
  void SetupWindow();  // on WM_CREATE
  // The session's terminal made anew when the settings' port wants another one than it holds (the
  // view attached to it), with a word on standard error (unless not warn), once, when the port's
  // encoding cannot be shown by the emulation it names; the open line's far end told the terminal in any
  // case, and the menu's check marks set (app/term_terminal.cpp).
  void FollowPortTerminal(bool warn = true);
  // An ANSI screen made the size of the client area after WM_SIZE.
  void FitTerminalToWindow(const TMessage& msg);
  bool CanClose();  // the close query
  // The destructor's steps on the living window: settings saved, port closed, buffer released,
  // platform window destroyed. Runs once; the C++ destructor runs it if Quit has not.
  void Destroy();
  bool Destroyed() const { return !Session.HasTerminal(); }
  // The session ends without the menu (a signal, the desktop's session ending): the window is to
  // close as Quit with No does, without asking. The application's loop does it once the command
  // that runs has returned to it; a close query open meanwhile answers No, a dump stops.
  void EndSession() { SessionEnding = true; }
  bool SessionEnded() const { return SessionEnding; }
  // The desktop went away under the window and the program is ending: the destructor's steps that
  // need no window, settings saved and port closed.
  void SaveAndCloseForExit();
  void Paint(IDeviceContext& dc) override { TermView.Paint(dc); }
  void Dispatch(const TMessage& msg) override;
  void PaintDue() override;  // the repaint a poll left for the host's next frame

  // The window's own operations.
  void PollComm();
  // The pieces the window is built from.
  TTermView& View() { return TermView; }
  const TTermView& View() const { return TermView; }
  TTermInput& Input() { return KeysIn; }

  // Menu commands.
  void CmHzOn(const TMessage& = {});
  void CmOffHz(const TMessage& = {});
  void CmAutoHz(const TMessage& = {});
  void CmRedraw(const TMessage& = {});
  void CmResetDelimiter(const TMessage& = {});
  void CmInitModem(const TMessage& = {});
  void CmHangUp(const TMessage& = {});
  // Closes the port and opens it again; what waits in the transmit queue goes on the new line.
  void CmReconnect();
  // The port's encoding or emulation switched while connected and saved for the port in
  // Tavlin.ini ("Com1 Encoding=", "Com1 Emulation="); app/term_terminal.cpp.
  void CmEncoding(THostEncoding encoding);
  void CmEmulation(TEmulation emulation);
  void CmQuit(const TMessage& = {});
  // Commands whose dialogs live in app/dialog_commands.cpp.
  void CmDial(const TMessage& = {});
  void CmDirectory(const TMessage& = {});  // directory_command.cpp
  void DialEntry(const TDirectoryEntry& entry);
  void CmConfigure(const TMessage& = {});
  void CmChangeDelimiter(const TMessage& = {});
  void CmScreenSave(const TMessage& = {});
  void CmFileDump(const TMessage& = {});
  void CmHelpTopics(const TMessage& = {});
  void CmAbout(const TMessage& = {});
  // Capture to File and Stop Capture (the piece in app/capture_feature.h).
  void CmCapture(const TMessage& = {});
  // Starts a capture into file, opened at path (the command, or --capture at start-up).
  void StartCapture(std::unique_ptr<IAppendFile> file, const std::string& path, bool stamped = false) {
    Capture.Start(std::move(file), path, stamped);
  }
  bool Capturing() const { return Capture.Running(); }
  // History ... and its window's Save (the piece in app/history_feature.h).
  void CmHistory(const TMessage& = {}) { History.Command(); }
  void SaveHistoryAs() { History.SaveHistoryAs(); }
  // What the history window shows, as it is saved: the lines that scrolled off, then the screen's
  // lines, in UTF-8 with HZ decoded as the window shows it in HZ on, each line ended by "\n",
  // trailing empty lines left out.
  std::string HistoryText() const { return History.Text(); }
  const THistoryLines& KeptLines() const { return Session.History(); }

  // Window messages (those of the view's in TTermView).
  void WMKeyDown(const TMessage& msg);
  void WMChar(const TMessage& msg);
  void WMUniChar(const TMessage& msg);
  void WMRButtonDown(const TMessage& = {});
  void WMCharsNotSent(const TMessage& msg);

  // The terminal font (app/term_font.cpp): the Font dialog's choice is saved; the size steps last
  // for the run. Each takes effect at once, the cell and the window with it.
  void CmFont(const TMessage& = {});
  void CmFontSize(int step);  // +1, -1; 0: back to the chosen size
  int FontPixelSize() const;  // the size in use (0: the window layer's default)

  // Selection, Copy and Paste (app/term_clipboard.cpp).
  void CmCopy(const TMessage& = {});
  void CmPaste(const TMessage& = {});
  // Drops what is left of the paste going out (Stop Paste, or Escape during a paste); what was
  // typed meanwhile still goes.
  void CmStopPaste(const TMessage& = {});
  // A paste is going out: bytes of it wait here or in the transmit queue.
  bool PasteInFlight() const { return Session.Transmit().PasteGoing(); }
  void WMLButtonDown(const TMessage& msg);
  void WMLButtonDblClk(const TMessage& msg);
  void WMMouseMove(const TMessage& msg);
  void WMLButtonUp(const TMessage& msg);
  void WMMButtonDown(const TMessage& = {});
  // Sends text as pasted: encoded for the input mode, queued behind what a paste left waiting.
  void Paste(std::string_view utf8);
  // The selection as Copy gives it: UTF-8, lines joined by "\n".
  std::string SelectedText() const { return Selection.Text(); }
  bool PasteWaiting() const { return Session.Transmit().Waiting(); }
  bool HasSelection() const { return !Selection.Empty(); }

  // Sends to the open port behind whatever waits to go; nothing while no port is open.
  void WriteToPort(std::string_view bytes) { Session.Send(bytes); }

  // For a run that maps the port for itself (--demo): the port digit used now, and the loaded one
  // put back before saving unless the user chose another port meanwhile.
  void ForceCommPort(char port);

  // The open port's id (NoPort when none), for the loop that watches its descriptor.
  int16_t PortId() const { return Session.Port().PortId(); }
  // True when the last poll found bytes waiting, or moved bytes on to the line with more to send,
  // so the loop looks again before it sleeps.
  bool PollTookBytes() const { return LastPollCount != 0 || Session.Transmit().Moving() || TransferMoved; }
  // The application's loop runs from now on: the caret may show, at once when the window has focus.
  void LoopStarted() { TermView.LoopStarted(); }
  // How long the loop may sleep before the window has something to do (DTR to raise again after
  // Hang Up); nullopt: until an event or the port wakes it.
  std::optional<std::chrono::milliseconds> WakeAfter() const;
  // Descriptors besides the port's that wake the loop: a running transfer's program.
  std::vector<pollfd> LoopWatches() const { return Transfer.Watches(); }
  // A file transfer holds the line.
  bool Transferring() const { return Transfer.Running(); }

 private:
  friend struct TTermWindowView;  // app/term_window_view.h, for tests and benchmarks

  // The window's state. The terminal (its screen buffer and the escape interpreter's five fields,
  // CsiParam1, CsiParam2, CsiDigits, EscSeen, InCsi) is reached through the seam's interface
  // (core/terminal_seam.h) everywhere but where it is made and in Screen save, which writes its bytes.
  std::string IniPath;
  int FontZoom = 0;  // size steps from the chosen font's, for this run
  void ApplyFont();
  void TellFontTaken();
  std::string Caption;
  uint32_t LastPollCount = 0;  // bytes the last poll found waiting
  // A poll's repaint that waited for the host's next frame (TTermView::PaintOwed), done before
  // anything else touches the window: the selection checked against the new text first.
  void FinishPollPaint();

  IWindowHost& Host;
  IClock& Clock;
  IMessageBox& Box;
  TBell& Bell;
  TTermSettings& Settings;
  TTermModes& Modes;
  // The view, and the session with the port, the transmit queue everything sent goes through, the
  // terminal and its history (made after the view, which the interpreter asks to follow the cursor).
  // The keyboard's and the pastes' bytes in the input mode, which the view shows; it sends through
  // the session and counts on the status line, both bound here and made after it.
  TTermInput KeysIn;
  TTermView TermView;
  TSession Session;
  IDialogHost* Dialogs;
  IEventLoop* Loop;

  TStatusReport Status;         // the status line, brought up to date by every poll
  TScreenSave ScreenSave;       // remembers the last saved path for the next save
  bool SessionEnding = false;   // set by EndSession
  bool DumpRunning = false;     // a File dump is on the call stack
  bool CloseAfterDump = false;  // a close arrived during the dump: it stops, then the close goes on

  IClipboard* Clipboard;
  TDisplayText DisplayText;
  TSelectionFeature Selection;  // the mouse's selection and Copy

  // WM_CLOSE and Quit: the close query, then the destructor's steps. During a dump the close waits
  // until the dump has stopped, so the window is never torn down beneath it.
  void CloseWindow();
  // PollComm's work on the port, before the status line is brought up to date.
  void ReceiveWaiting();
  // The capture: it takes the bytes the poll reads; a failed write is told once the poll has painted.
  void TellCaptureProblem();
  TCaptureFeature Capture;
  // The Transfer menu and the transfer that holds the line (app/term_transfer.cpp), and the line switches.
  TTransferFeature Transfer;
  bool TransferMoved = false;  // the last poll moved a transfer's bytes
  void PollTransfer();
  void SaveTransferSwitch(bool on);
  bool SaveLineKey(const TLineKey& key, std::string& why);
  TLineToggles LineToggles;
  THexView HexView;
  std::function<void(const std::string&)> Warn;
  // The history window, which the poll keeps up to date.
  THistoryFeature History;
  std::optional<char> LoadedCommPort;  // set by ForceCommPort
  bool WarnedTerminalInUse = false;    // FollowPortTerminal told why the emulation is not the one named
  void ChooseTerminal(const TPortTerminal& wanted);  // CmEncoding's and CmEmulation's work
  void ShowTerminalMenu();  // the check marks on the encoding and emulation in use
  // The view and the selection let go of the terminal make replaces, the new one drawn whole.
  void SwitchTerminal(const std::function<void()>& make);
  // Once: why wanted gets another emulation.
  void WarnTerminalInUse(const TPortTerminal& wanted);
  char ForcedCommPort = 0;
  // The Directory's ways to the driver: the far end's terminal, a port's new line.
  ICommDriver& Comm;
  std::function<bool(int, const std::string&, bool)> UseLine;
  std::function<std::string(const std::string&)> WhyNotPrivate;

  // A row's bytes as the host sent them, up to their NUL; none (an empty text) for a row of cells.
  const Byte* RowText(int row) const {
    static constexpr Byte NoBytes[LineBytes + 1] = {};  // as long as a row of bytes: read as one
    const std::string_view bytes = Session.Terminal().Row(row).Bytes;
    return bytes.data() ? reinterpret_cast<const Byte*>(bytes.data()) : NoBytes;
  }
  // The selection's side of polling: gone once the host wrote over it.
  void ClearSelectionIfChanged() { Selection.ClearIfChanged(); }
  // The terminal in use as the input needs it.
  TInputTerminal InputTerminal();
  bool SwallowEscape = false;  // the Escape that stopped a paste: its character is not sent
  // The status line's paste progress, from the transmit queue's.
  void ShowPasteProgress();
};

}  // namespace tavlin
