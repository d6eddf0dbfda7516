// Construction, set-up, the close query, Quit, the destructor and the command and message table.
#include "app/term_window.h"

#include "comm/modem.h"
#include "comm/port.h"
#include "core/hz_decoder.h"
#include "platform/menu.h"

namespace tavlin {

TTermWindow::TTermWindow(const TTermWindowDeps& deps, std::string_view caption)
    : Scroller(deps.Host, 1, 1, 100, 100),
      Host(deps.Host),
      Comm(deps.Comm),
      Clock(deps.Clock),
      Box(deps.Box),
      Bell(deps.Bell),
      Settings(deps.Settings),
      Dialogs(deps.Dialogs),
      Loop(deps.Loop),
      Status(deps.StatusLine, deps.Warn) {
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
  // The scroller (units 1 x 1, ranges 100 x 100) is made above; SetupFont replaces them.
  // The screen buffer, and the interpreter that works on it.
  Lines = std::make_unique<TScreenLines>(Bell);
  Interpreter = std::make_unique<TEscapeInterpreter>(*Lines, *this);
  // Last, the settings: everything they are read into exists now.
  if (deps.StartSettingsFile && deps.StartSettingsFile->Path == IniPath)
    LoadSettings(Settings, *deps.StartSettingsFile);
  else
    LoadSettings(Settings, IniPath);
  BuildTable();
}

TTermWindow::~TTermWindow() {
  Destroy();
  Host.SetClient(nullptr);
}

void TTermWindow::BuildTable() {
  Commands = {
      {CM_DIAL, &TTermWindow::CmDial},
      {CM_HANGUP, &TTermWindow::CmHangUp},
      {CM_CONFIGURE, &TTermWindow::CmConfigure},
      {CM_INITMODEM, &TTermWindow::CmInitModem},
      {CM_QUIT, &TTermWindow::CmQuit},
      {CM_REDRAW, &TTermWindow::CmRedraw},
      {CM_SCREENSAVE, &TTermWindow::CmScreenSave},
      {CM_FILEDUMP, &TTermWindow::CmFileDump},
      {CM_CHANGEDELIMITER, &TTermWindow::CmChangeDelimiter},
      {CM_RESETDELIMITER, &TTermWindow::CmResetDelimiter},
      {CM_HZON, &TTermWindow::CmHzOn},
      {CM_OFFHZ, &TTermWindow::CmOffHz},
      {CM_AUTOHZ, &TTermWindow::CmAutoHz},
      {CM_HELPTOPICS, &TTermWindow::CmHelpTopics},
      {CM_ABOUT, &TTermWindow::CmAbout},
  };
  Messages = {
      {WM_SETFOCUS, &TTermWindow::WMSetFocus},
      {WM_KILLFOCUS, &TTermWindow::WMKillFocus},
      {WM_HSCROLL, &TTermWindow::WMHScroll},
      {WM_VSCROLL, &TTermWindow::WMVScroll},
      {WM_KEYDOWN, &TTermWindow::WMKeyDown},
      {WM_RBUTTONDOWN, &TTermWindow::WMRButtonDown},
      {WM_CHAR, &TTermWindow::WMChar},
      {WM_CHARSNOTSENT, &TTermWindow::WMCharsNotSent},
      {WM_SIZE, &TTermWindow::WMSize},
  };
}

void TTermWindow::Dispatch(const TMessage& msg) {
  // After the destructor's steps the window has no buffer; what the platform still delivers is
  // left to the default handling.
  if (Destroyed()) return;
  // Every handler finds the screen painted and the batch of the last poll closed.
  if (PaintOwed) FinishPollPaint();
  if (msg.Message == WM_COMMAND) {
    if (auto it = Commands.find(LoWord(msg.WParam)); it != Commands.end()) (this->*(it->second))(msg);
    return;
  }
  if (auto it = Messages.find(msg.Message); it != Messages.end()) {
    (this->*(it->second))(msg);
    return;
  }
  switch (msg.Message) {
    case WM_CREATE: SetupWindow(); break;
    case WM_CLOSE: CloseWindow(); break;
    default: break;  // DefWindowProc
  }
}

void TTermWindow::SetupWindow() {
  // The base's set-up: the scroll bars from the scroller.
  Scroller.SetSBarRange();
  // Font and character cell, scroller units and range, view at the top left.
  SetupFont();
  if (Host.HasWindow()) ClientRect = Host.GetClientRect();
  // The modem initial sequence goes out whether or not the port opened: without one it sends nothing.
  OpenCommPort(Comm, Settings, CommId);
  SendModemInit(Comm, Settings, CommId);
}

bool TTermWindow::CanClose() {
  bool answer = true;
  Bell.MessageBeep(0);
  const int button = Box.MessageBox("Quit with Hang Up?", "Exit", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (button == IDYES) {
    Quitting = true;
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
  // Settings first; a port forced for this run only is not written over the user's own.
  if (LoadedCommPort && Settings.CommPort == ForcedCommPort) {
    TTermSettings saved = Settings;
    saved.CommPort = *LoadedCommPort;
    SaveSettings(saved, IniPath);
  } else {
    SaveSettings(Settings, IniPath);
  }
  // Then the port.
  CloseCommPort(Comm, CommId);
}

void TTermWindow::Destroy() {
  if (Destroyed()) return;
  // The host's batch is not left open beneath a window that goes.
  if (PaintOwed) FinishPollPaint();
  SaveAndCloseForExit();
  // Then the buffer, and the interpreter that works on it.
  Interpreter.reset();
  Lines.reset();
  // Last the platform window; for the main window that posts the quit message.
  if (Host.HasWindow()) Host.DestroyWindow();
}

void TTermWindow::WriteToPort(std::string_view bytes) {
  if (CommId < 0 || bytes.empty()) return;
  Comm.WriteComm(CommId, reinterpret_cast<const Byte*>(bytes.data()), static_cast<int>(bytes.size()));
}

void TTermWindow::CmInitModem(const TMessage&) { SendModemInit(Comm, Settings, CommId); }

void TTermWindow::CmHangUp(const TMessage&) { HangUp(Comm, Clock, CommId); }

void TTermWindow::CmResetDelimiter(const TMessage&) {
  HzDelimiters = THzDelimiters{};
  CmRedraw();
}

}  // namespace tavlin
