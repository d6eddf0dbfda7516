#pragma once
// A terminal window on the recording window layer and an in-memory port, in a directory of its
// own (the settings file lives in the current directory).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/term_window.h"
#include "app/term_window_view.h"
#include "comm/modem.h"
#include "comm/port.h"
#include "core/hz_decoder.h"
#include "core/keyboard.h"
#include "core/screen_lines.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/in_memory_comm.h"
#include "platform/testing/recording_event_loop.h"
#include "platform/testing/recording_window_host.h"
#include "platform/testing/scripted_dialog_host.h"

namespace tavlin::testing {

class TScriptedBox final : public IMessageBox {
 public:
  int Answer = IDCANCEL;
  std::vector<std::string> Shown;
  std::function<void()> WhileOpen;  // runs while a box is open, before it is answered
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags) override {
    Shown.push_back(std::string(text) + "|" + std::string(caption) + "|" + std::to_string(flags));
    if (WhileOpen) WhileOpen();
    return Answer;
  }
};

class TCountingBell final : public TBell {
 public:
  int Beeps = 0;
  void MessageBeep(unsigned) override { ++Beeps; }
};

// The in-memory port whose reads also land in the window layer's log, so a test sees the order of
// reads and screen work.
class TLoggedComm final : public TInMemoryComm {
 public:
  std::vector<std::string>* Log = nullptr;
  std::function<void()> OnRead;
  int ReadComm(int id, Byte* buffer, int count) override {
    if (Log) Log->push_back("ReadComm");
    if (OnRead) OnRead();
    return TInMemoryComm::ReadComm(id, buffer, count);
  }
};

// The recording layer with a look at the moment of each scroll, and a switch for whether a poll's
// repaint may wait for the next frame.
class THookedHost final : public TRecordingWindowHost {
 public:
  std::function<void()> OnScroll;
  bool PaintsWait = false;
  bool DeferPaint(bool) override { return PaintsWait; }
  void ScrollWindow(int dx, int dy) override {
    if (OnScroll) OnScroll();
    TRecordingWindowHost::ScrollWindow(dx, dy);
  }
};

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavlin-app-XXXXXX").string();
    Path = mkdtemp(tmpl.data());
    Old = std::filesystem::current_path();
    std::filesystem::current_path(Path);
  }
  ~TempDir() {
    std::filesystem::current_path(Old);
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::filesystem::path Path, Old;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Comm.Log = &Host.Calls; }

  // Constructs the window and creates its platform window (WM_CREATE runs the set-up step).
  void Make(int clientHeight = 480) {
    Host.ClientRect = TRect{0, 0, 640, clientHeight};
    Window = std::make_unique<TTermWindow>(TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Modes,
                                           TermCaption);
    Host.Create();
  }
  // As after the platform showed the window and the loop started: size, focus, loop flag.
  void Run(int clientHeight = 480) {
    Make(clientHeight);
    Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, static_cast<uint16_t>(clientHeight)));
    Host.Send(WM_SETFOCUS);
    View().LoopRunning = true;
    V().AllPainted();
    Host.Clear();
  }
  TTermWindowView V() { return TTermWindowView(*Window); }
  TTermView& View() { return (*Window).View(); }
  TTermInput& Input() { return (*Window).Input(); }
  TScreenLines& L() { return *V().Lines; }
  void Feed(std::string_view bytes) {
    for (char c : bytes) V().Interpreter->ReceiveByte(static_cast<Byte>(c));
  }
  void SetText(int row, std::string_view text) { L().SetLineText(row - 1, text); }
  void Command(int id) { Host.Send(WM_COMMAND, static_cast<uint32_t>(id)); }

  TempDir Dir;
  THookedHost Host;
  TLoggedComm Comm;
  TFakeClock Clock;
  TScriptedBox Box;
  TCountingBell Bell;
  TTermSettings Settings;
  TTermModes Modes;
  std::unique_ptr<TTermWindow> Window;
};

// A window with the dialogs and the loop its long commands use, its set-up's writes cleared.
class WindowWithDialogsTest : public WindowTest {
 protected:
  void Start() {
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs, &Loop};
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Comm.Written.clear();
    Comm.Writes.clear();
  }
  TScriptedDialogHost Dialogs;
  TRecordingEventLoop Loop;
};

}  // namespace tavlin::testing
