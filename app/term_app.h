#pragma once
// The application object "Comm": it makes the terminal window its main window and runs the loop.
// Messages come first; after each batch of them, and when none wait, the idle step polls the port;
// then the loop sleeps until a window event arrives or the port's descriptor is ready. It never
// spins.
#include <memory>
#include <string>

#include "app/term_window.h"
#include "core/term_modes.h"
#include "platform/event_loop.h"

namespace tavlin {

class TTermApp {
 public:
  TTermApp(std::string name, const TTermWindowDeps& deps, IEventLoop& loop);
  virtual ~TTermApp() = default;

  // The settings record loaded, once, from the file as the program read it at start (the deps'
  // StartSettingsFile) or else from Tavlin.ini in the current folder; the main window takes the
  // record from there. InitMainWindow does it when it has not been done.
  void LoadSettingsOnce();
  // The instance step: the main window constructed, its platform window created and shown.
  void InitInstance();
  void InitMainWindow();
  // Runs the loop unless the status says the start failed; returns the process's exit code, 0.
  int Run();
  void MessageLoop();
  // Polls the port when the main window has its platform window. True when the poll took bytes,
  // which tells the loop to look again before it sleeps.
  virtual bool IdleTick();
  // The session ends without the menu: the main window closes as Quit with No does, as soon as the
  // loop has it back.
  void EndSession();

  std::string Name;
  int Status = 0;
  char ForcedCommPort = 0;  // a port for this run only (see TTermWindow::ForceCommPort)
  // The terminal's modes, at their start values; the main window and what it holds work on them,
  // so they outlive it.
  TTermModes Modes;
  std::unique_ptr<TTermWindow> MainWindow;

 private:
  // The close of an ended session, between two messages where no command is running.
  void CloseIfSessionEnded();
  TTermWindowDeps Deps;
  IEventLoop& Loop;
};

}  // namespace tavlin
