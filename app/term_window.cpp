// Construction, set-up, the close query, Quit, the destructor, and Dispatch: which handler each
// menu command and window message goes to.
#include "app/term_window.h"

#include <utility>

#include "comm/modem.h"
#include "comm/port.h"
#include "platform/menu.h"

namespace tavlin {

TTermWindow::TTermWindow(const TTermWindowDeps& deps, TTermModes& modes, std::string_view caption)
    : Host(deps.Host),
      Clock(deps.Clock),
      Box(deps.Box),
      Bell(deps.Bell),
      Settings(deps.Settings),
      Modes(modes),
      KeysIn(deps.Host, modes, Session, deps.Bell, Status),
      TermView(deps.Host, modes, KeysIn.HzOff, Selection.Selection()),
      Session(deps.Comm, deps.Settings, deps.Bell, modes, TermView, deps.HistoryLines, deps.Ports),
      Dialogs(deps.Dialogs),
      Loop(deps.Loop),
      Status(deps.StatusLine, deps.Warn),
      Clipboard(deps.Clipboard),
      Selection(deps.Host, TermView, Session, modes, deps.Clipboard),
      Capture(deps.Host, CM_CAPTURE, deps.Box, deps.Clock, deps.Dialogs, deps.OpenCaptureFile, deps.Warn),
      Transfer(deps.Transfers, deps.Host, deps.Box, deps.Dialogs, Status, deps.Warn,
               [this](bool on) { SaveTransferSwitch(on); }),
      LineToggles(
          deps.Host, deps.Ports,
          [this](const TLineKey& key, std::string& why) { return SaveLineKey(key, why); }, deps.Warn),
      HexView(deps.MakeHexView, deps.Dialogs, deps.Box),
      Warn(deps.Warn),
      History(Session, modes, deps.Clock, deps.Box, deps.Dialogs, deps.MakeHistoryView),
      Comm(deps.Comm),
      UseLine(deps.UseLine),
      WhyNotPrivate(deps.WhyNotPrivate) {
  // The flags, the interpreter's state and the port link start from their initial values above.
  // The settings file lives in the directory that is current at start.
  IniPath = CurrentIniPath();
  // The base window with its caption; both scroll bars are always there.
  Caption = std::string(caption);
  Host.SetClient(this);
  Host.SetCaption(Caption);
  // Local echo is painted as a poll paints what it received.
  // The input encodes for the terminal the port has now, in the modes its host set.
  KeysIn.Terminal = [this] { return InputTerminal(); };
  KeysIn.AttachPointer(TermView, Selection);
  KeysIn.Echo = [this](std::string_view sent) {
    TermView.BeginReceivedPaint();
    Session.Echo(sent);
    TermView.EndReceivedPaint(false);
  };
  // The window-class query: the class icon.
  Host.SetClassIcon("Icon_1");
  // The menu from its resource.
  Host.SetMenu(LoadMenu("Menu_1"));
  // While a transfer holds the line, the bytes received are its own.
  if (deps.Transfers)
    Session.ReceiveFilter = [this](std::string_view bytes) { return Transfer.FromLine(bytes); };
  // Copy and Paste keys that leave Ctrl with a letter its control code.
  Host.SetAccelerators({{'C', true, true, CM_COPY},
                        {VK_INSERT, true, false, CM_COPY},
                        {'V', true, true, CM_PASTE},
                        {VK_INSERT, false, true, CM_PASTE},
                        {'B', true, true, CM_SENDBREAK},
                        // The font a size larger (Ctrl++, with or without Shift), smaller, as chosen.
                        {VK_OEM_PLUS, true, false, CM_FONTLARGER},
                        {VK_OEM_PLUS, true, true, CM_FONTLARGER},
                        {VK_OEM_MINUS, true, false, CM_FONTSMALLER},
                        {'0', true, false, CM_FONTRESET}});
  // The view's scroller (units 1 x 1, ranges 100 x 100) is made above; SetupFont replaces them.
  // The view paints the session's terminal, made with the session above.
  TermView.Attach(&Session.Terminal());
  // Last, the settings: everything they are read into exists now.
  if (!deps.SettingsLoaded) LoadSettings(Settings, IniPath);
  // The settings name the port, and so its terminal; told of once the port opens, for a port
  // forced for this run may take its place before. An ANSI screen's size is the window's at first.
  FollowPortTerminal(false);
  if (Session.CellTerminal()) Host.SetInitialCells(Session.Terminal().Cols(), Session.Terminal().Rows());
  // The cell comes from the font: chosen before the platform window is made to its size.
  Host.SetTerminalFont(Settings.FontFamily, Settings.FontSize);
  Transfer.ShowMenuState();
  LineToggles.ShowMenuState(Settings.CommPort);
}

TTermWindow::~TTermWindow() {
  Destroy();
  Host.SetClient(nullptr);
}

void TTermWindow::Dispatch(const TMessage& msg) {
  // After the destructor's steps the window has no buffer; what the platform still delivers is
  // left to the default handling.
  if (Destroyed()) return;
  // Every handler finds the screen painted and the batch of the last poll closed.
  if (TermView.PaintOwed) FinishPollPaint();
  switch (msg.Message) {
    case WM_COMMAND:
      switch (LoWord(msg.WParam)) {
        case CM_HZON: CmHzOn(msg); break;
        case CM_OFFHZ: CmOffHz(msg); break;
        case CM_AUTOHZ: CmAutoHz(msg); break;
        case CM_REDRAW: CmRedraw(msg); break;
        case CM_CHANGEDELIMITER: CmChangeDelimiter(msg); break;
        case CM_SCREENSAVE: CmScreenSave(msg); break;
        case CM_FILEDUMP: CmFileDump(msg); break;
        case CM_RESETDELIMITER: CmResetDelimiter(msg); break;
        case CM_DIAL: CmDial(msg); break;
        case CM_CONFIGURE: CmConfigure(msg); break;
        case CM_HANGUP: CmHangUp(msg); break;
        case CM_INITMODEM: CmInitModem(msg); break;
        case CM_QUIT: CmQuit(msg); break;
        case CM_HELPTOPICS: CmHelpTopics(msg); break;
        case CM_ABOUT: CmAbout(msg); break;
        case CM_CAPTURE: CmCapture(msg); break;
        case CM_CAPTURESTAMPED: Capture.Command(true); break;
        case CM_HISTORY: CmHistory(msg); break;
        case CM_HEXVIEW: HexView.Command(); break;
        case CM_COPY: CmCopy(msg); break;
        case CM_PASTE: CmPaste(msg); break;
        case CM_STOPPASTE: CmStopPaste(msg); break;
        case CM_SENDBREAK: Session.SendBreak(Clock.Now()); break;
        case CM_RECONNECT: CmReconnect(); break;
        case CM_DIRECTORY: CmDirectory(msg); break;
        case CM_FONT: CmFont(msg); break;
        case CM_FONTLARGER: CmFontSize(+1); break;
        case CM_FONTSMALLER: CmFontSize(-1); break;
        case CM_FONTRESET: CmFontSize(0); break;
        case CM_EMULATION_TAVLIN: CmEmulation(TEmulation::Tavlin); break;
        case CM_EMULATION_ANSI: CmEmulation(TEmulation::Ansi); break;
        default:
          // An encoding, the Transfer menu, the line switches, or a number no menu item has.
          if (const auto encoding = EncodingOfCommand(LoWord(msg.WParam)))
            CmEncoding(*encoding);
          else if (!Transfer.Command(LoWord(msg.WParam)))
            LineToggles.Command(LoWord(msg.WParam), Settings.CommPort);
          break;
      }
      break;
    case WM_CREATE: SetupWindow(); break;
    case WM_CLOSE: CloseWindow(); break;
    case WM_SIZE:
      TermView.WMSize(msg);
      FitTerminalToWindow(msg);
      break;
    case WM_SETFOCUS: TermView.WMSetFocus(); break;
    case WM_KILLFOCUS: TermView.WMKillFocus(); break;
    case WM_KEYDOWN: WMKeyDown(msg); break;
    case WM_CHAR: WMChar(msg); break;
    case WM_UNICHAR: WMUniChar(msg); break;
    case WM_HSCROLL: TermView.WMHScroll(msg); break;
    case WM_VSCROLL: TermView.WMVScroll(msg); break;
    case WM_RBUTTONDOWN: WMRButtonDown(msg); break;
    case WM_LBUTTONDOWN: WMLButtonDown(msg); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(msg); break;
    case WM_MOUSEMOVE: WMMouseMove(msg); break;
    case WM_LBUTTONUP: WMLButtonUp(msg); break;
    case WM_MBUTTONDOWN: WMMButtonDown(msg); break;
    case WM_CHARSNOTSENT: WMCharsNotSent(msg); break;
    default: break;  // DefWindowProc
  }
}

void TTermWindow::SetupWindow() {
  // The base's set-up: the scroll bars from the scroller.
  TermView.Scroller.SetSBarRange();
  // Font and character cell, scroller units and range, view at the top left.
  TermView.SetupFont();
  TellFontTaken();
  if (Host.HasWindow()) TermView.ClientRect = Host.GetClientRect();
  // The modem initial sequence goes out whether or not the port opened (without one it sends
  // nothing), but never to a line that has no modem: a telnet host or a board's console.
  Session.Port().Open();
  FollowPortTerminal();
  if (Session.Port().HasModem()) SendModemInit(Session.Transmit(), Settings);
}

void TTermWindow::FitTerminalToWindow(const TMessage& msg) {
  // An ANSI screen follows the window, as xterm's does: rows and columns cut or padded.
  if (!Session.CellTerminal() || msg.WParam == SIZE_MINIMIZED || !Host.HasWindow()) return;
  const auto [cols, rows] = TermView.CellsThatFit();
  if (cols == Session.Terminal().Cols() && rows == Session.Terminal().Rows()) return;
  Session.ResizeTerminal(cols, rows);
  TermView.TerminalResized();
}

bool TTermWindow::CanClose() {
  bool answer = true;
  Bell.MessageBeep(0);
  const int button = Box.MessageBox("Quit with Hang Up?", "Exit", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (button == IDYES) {
    Modes.Quitting = true;
    CmHangUp();
  } else if (button == IDNO || SessionEnding) {
    // The window closes; the line stays as it is. A session that ended while the query was open
    // ends the same way.
  } else {
    // Cancel, and a box closed without a choice.
    answer = false;
  }
  return answer;
}

void TTermWindow::CmQuit(const TMessage&) { CloseWindow(); }

void TTermWindow::CmReconnect() {
  Session.Port().Close();
  Session.Port().Open();
  FollowPortTerminal();
  Session.FlushTransmit(Clock.Now());
}

void TTermWindow::CloseWindow() {
  if (DumpRunning) {
    CloseAfterDump = true;
    return;
  }
  if (CanClose()) Destroy();
}

void TTermWindow::ForceCommPort(char port) {
  if (!LoadedCommPort) LoadedCommPort = Settings.CommPort;
  Settings.CommPort = port;
  ForcedCommPort = port;
}

void TTermWindow::SaveAndCloseForExit() {
  // What a capture still holds goes to its file first; a failure can only be told on the way out.
  Capture.Stop(false);
  // A transfer that runs is cancelled at both ends while the line is still there.
  Transfer.Abandon(Session.Port());
  // Settings first; a port forced for this run only is not written over the user's own.
  if (LoadedCommPort && Settings.CommPort == ForcedCommPort) {
    TTermSettings saved = Settings;
    saved.CommPort = *LoadedCommPort;
    SaveSettings(saved, IniPath);
  } else {
    SaveSettings(Settings, IniPath);
  }
  // Then the port.
  Session.Port().Close();
}

void TTermWindow::Destroy() {
  if (Destroyed()) return;
  // The host's batch is not left open beneath a window that goes.
  if (TermView.PaintOwed) FinishPollPaint();
  SaveAndCloseForExit();
  History.Close();
  // Then the buffer, and the interpreter that works on it.
  TermView.Attach(nullptr);
  Session.EndTerminal();
  // Last the platform window; for the main window that posts the quit message.
  if (Host.HasWindow()) Host.DestroyWindow();
}

void TTermWindow::CmInitModem(const TMessage&) { SendModemInit(Session.Transmit(), Settings); }

void TTermWindow::CmHangUp(const TMessage&) { Session.HangUp(Modes, Clock.Now()); }

void TTermWindow::CmRedraw(const TMessage&) { TermView.Redraw(); }

void TTermWindow::CmResetDelimiter(const TMessage&) {
  Modes.HzDelimiters = THzDelimiters{};
  CmRedraw();
}

}  // namespace tavlin
