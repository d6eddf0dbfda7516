#include "app/term_app.h"

namespace tavlin {

TTermApp::TTermApp(std::string name, const TTermWindowDeps& deps, IEventLoop& loop)
    : Name(std::move(name)), Deps(deps), Loop(loop) {}

void TTermApp::LoadSettingsOnce() {
  if (Deps.SettingsLoaded) return;
  if (Deps.StartSettingsFile)
    LoadSettings(Deps.Settings, *Deps.StartSettingsFile);
  else
    LoadSettings(Deps.Settings, CurrentIniPath());
  Deps.SettingsLoaded = true;
}

void TTermApp::InitMainWindow() {
  LoadSettingsOnce();
  MainWindow = std::make_unique<TTermWindow>(Deps, Modes, TermCaption);
  if (ForcedCommPort) MainWindow->ForceCommPort(ForcedCommPort);
}

void TTermApp::InitInstance() {
  InitMainWindow();
  if (!MainWindow) {
    Status = -1;
    return;
  }
  Deps.Host.Create();
  if (!Deps.Host.HasWindow()) {
    Status = -1;
    return;
  }
  Deps.Host.Show();
}

int TTermApp::Run() {
  if (Status == 0) MessageLoop();
  // The process ends with 0 after every normal end, whatever the quit message carried.
  return 0;
}

bool TTermApp::IdleTick() {
  if (!MainWindow || MainWindow->Destroyed() || !Deps.Host.HasWindow()) return false;
  MainWindow->PollComm();
  return MainWindow->PollTookBytes();
}

void TTermApp::EndSession() {
  if (MainWindow) MainWindow->EndSession();
}

void TTermApp::CloseIfSessionEnded() {
  if (MainWindow && MainWindow->SessionEnded() && !MainWindow->Destroyed()) MainWindow->Destroy();
}

void TTermApp::MessageLoop() {
  if (MainWindow && !MainWindow->Destroyed() && Deps.Host.HasWindow()) {
    MainWindow->LoopStarted();
  }
  int code = 0;
  for (;;) {
    const bool dispatched = Loop.PeekMessage();
    if (dispatched) CloseIfSessionEnded();
    if (Loop.QuitReceived(code)) break;
    // The poll follows every batch of messages as well as an empty queue, so that no stream of
    // input events (fast typing, a resize) keeps it from taking the port's bytes.
    const bool received = IdleTick();
    if (dispatched || received) continue;
    if (Loop.QuitReceived(code)) break;
    // Nothing waits and the poll found nothing: sleep until an event or the port wakes us, or the
    // window has something to do at a time of its own.
    if (const auto wake = MainWindow && !MainWindow->Destroyed() ? MainWindow->WakeAfter() : std::nullopt)
      Loop.WaitMessageFor(*wake);
    else
      Loop.WaitMessage();
    CloseIfSessionEnded();
    if (Loop.QuitReceived(code)) break;
  }
  Status = code;
}

}  // namespace tavlin
