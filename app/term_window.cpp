// Construction, set-up, the close query, Quit, the destructor, and Dispatch: which handler each
// menu command and window message goes to.
#include "app/term_window.h"

#include <utility>

#include "comm/modem.h"
#include "comm/port.h"
#include "platform/menu.h"

namespace tavlin {

TTermWindow::TTermWindow(const TTermWindowDeps& deps, TTermModes& modes, std::string_view caption)
    : Scroller(deps.Host, 1, 1, 100, 100),
      Host(deps.Host),
      Comm(deps.Comm),
      Clock(deps.Clock),
      Box(deps.Box),
      Bell(deps.Bell),
      Settings(deps.Settings),
      Modes(modes),
      Port(deps.Comm, deps.Settings, CommId),
      Dialogs(deps.Dialogs),
      Loop(deps.Loop),
      Status(deps.StatusLine, deps.Warn),
      Clipboard(deps.Clipboard),
      Selection([this](int row) {
        const TScreenLine& line = Lines->At(row);
        return DisplayText.Cells(line.Text().data(), Modes.HzDelimiters, line.HzState());
      }),
      OpenCaptureFile(deps.OpenCaptureFile ? deps.OpenCaptureFile : OpenAppendFile),
      Warn(deps.Warn),
      History(deps.HistoryLines),
      MakeHistoryView(deps.MakeHistoryView) {
  // The flags, the interpreter's state and CommId start from their initial values above.
  // The settings file lives in the directory that is current at start.
  IniPath = CurrentIniPath();
  // The base window with its caption; both scroll bars are always there.
  Caption = std::string(caption);
  Host.SetClient(this);
  Host.SetCaption(Caption);
  // The window-class query: the class icon.
  Host.SetClassIcon("Icon_1");
  // The menu from its resource.
  Host.SetMenu(LoadMenu("Menu_1"));
  // Copy and Paste keys that leave Ctrl with a letter its control code.
  Host.SetAccelerators({{'C', true, true, CM_COPY},
                        {VK_INSERT, true, false, CM_COPY},
                        {'V', true, true, CM_PASTE},
                        {VK_INSERT, false, true, CM_PASTE},
                        // The font a size larger (Ctrl++, with or without Shift), smaller, as chosen.
                        {VK_OEM_PLUS, true, false, CM_FONTLARGER},
                        {VK_OEM_PLUS, true, true, CM_FONTLARGER},
                        {VK_OEM_MINUS, true, false, CM_FONTSMALLER},
                        {'0', true, false, CM_FONTRESET}});
  // The scroller (units 1 x 1, ranges 100 x 100) is made above; SetupFont replaces them.
  // The screen buffer, and the interpreter that works on it.
  Lines = std::make_unique<TScreenLines>(Bell, Modes);
  Lines->SetHistory(&History);
  Interpreter = std::make_unique<TEscapeInterpreter>(*Lines, *this, Modes);
  // Last, the settings: everything they are read into exists now.
  if (deps.StartSettingsFile && deps.StartSettingsFile->Path == IniPath)
    LoadSettings(Settings, *deps.StartSettingsFile);
  else
    LoadSettings(Settings, IniPath);
  // The cell comes from the font: chosen before the platform window is made to its size.
  Host.SetTerminalFont(Settings.FontFamily, Settings.FontSize);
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
  if (PaintOwed) FinishPollPaint();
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
        case CM_HISTORY: CmHistory(msg); break;
        case CM_COPY: CmCopy(msg); break;
        case CM_PASTE: CmPaste(msg); break;
        case CM_STOPPASTE: CmStopPaste(msg); break;
        case CM_FONT: CmFont(msg); break;
        case CM_FONTLARGER: CmFontSize(+1); break;
        case CM_FONTSMALLER: CmFontSize(-1); break;
        case CM_FONTRESET: CmFontSize(0); break;
        default: break;  // a number no menu item has
      }
      break;
    case WM_CREATE: SetupWindow(); break;
    case WM_CLOSE: CloseWindow(); break;
    case WM_SIZE: WMSize(msg); break;
    case WM_SETFOCUS: WMSetFocus(msg); break;
    case WM_KILLFOCUS: WMKillFocus(msg); break;
    case WM_KEYDOWN: WMKeyDown(msg); break;
    case WM_CHAR: WMChar(msg); break;
    case WM_HSCROLL: WMHScroll(msg); break;
    case WM_VSCROLL: WMVScroll(msg); break;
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

void TTermWindow::LoopStarted() {
  LoopRunning = true;
  if (HasFocus) ShowTermCaret();
}

void TTermWindow::SetupWindow() {
  // The base's set-up: the scroll bars from the scroller.
  Scroller.SetSBarRange();
  // Font and character cell, scroller units and range, view at the top left.
  SetupFont();
  TellFontTaken();
  if (Host.HasWindow()) ClientRect = Host.GetClientRect();
  // The modem initial sequence goes out whether or not the port opened (without one it sends
  // nothing), but never to a line that has no modem: a telnet host or a board's console.
  Port.Open();
  if (Comm.HasModem(CommId)) SendModemInit(Comm, Settings, CommId);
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
  StopCapture(false);
  // Settings first; a port forced for this run only is not written over the user's own.
  if (LoadedCommPort && Settings.CommPort == ForcedCommPort) {
    TTermSettings saved = Settings;
    saved.CommPort = *LoadedCommPort;
    SaveSettings(saved, IniPath);
  } else {
    SaveSettings(Settings, IniPath);
  }
  // Then the port.
  Port.Close();
}

void TTermWindow::Destroy() {
  if (Destroyed()) return;
  // The host's batch is not left open beneath a window that goes.
  if (PaintOwed) FinishPollPaint();
  SaveAndCloseForExit();
  HistoryView.reset();
  // Then the buffer, and the interpreter that works on it.
  Interpreter.reset();
  Lines.reset();
  // Last the platform window; for the main window that posts the quit message.
  if (Host.HasWindow()) Host.DestroyWindow();
}

void TTermWindow::WriteToPort(std::string_view bytes) {
  // What is typed during a paste goes after it.
  if ((PasteWaiting() || PasteInFlight()) && CommId >= 0) {
    PasteBytes += bytes;
    return;
  }
  // What is sent while Hang Up holds DTR low goes once it is up again.
  if (HangUpLine.Holding() && CommId >= 0) {
    HeldForHangUp += bytes;
    return;
  }
  Port.Write(bytes);
}

void TTermWindow::CmInitModem(const TMessage&) {
  if (HangUpLine.Holding())
    WriteToPort(ModemInitText(Settings));
  else
    SendModemInit(Comm, Settings, CommId);
}

void TTermWindow::CmHangUp(const TMessage&) { HangUpLine.Start(Comm, CommId, Modes, Clock.Now()); }

void TTermWindow::RaiseDtrWhenDue() {
  HangUpLine.Tick(Comm, CommId, Clock.Now());
  if (HangUpLine.Holding() || HeldForHangUp.empty()) return;
  // Held back while no paste waited: a paste waiting now began after it, so it goes first.
  if (PasteWaiting())
    PasteBytes.insert(PasteAt, std::exchange(HeldForHangUp, {}));
  else
    WriteToPort(std::exchange(HeldForHangUp, {}));
}

void TTermWindow::CmResetDelimiter(const TMessage&) {
  Modes.HzDelimiters = THzDelimiters{};
  CmRedraw();
}

}  // namespace tavlin
