/*
 * Drives the program as a user would: the constructor starts it as a child on the desktop, and the
 * methods press keys and wait for windows to come and go. Window keeps what WaitMainWindow found;
 * ChooseMenu fails without it, while Quit and SaveScreen look for it themselves.
 */
#include "tests/support/tavlin_run.h"

#include <thread>

namespace tavlin::testing {

TTavlinRun::TTavlinRun(TDesktop& desktop, const fs::path& workDir, const std::string& com1Device,
                       TTavlinOptions options)
    : Desktop(desktop),
      ErrPath(options.Stderr.empty() ? workDir.parent_path() / "tavlin.stderr" : options.Stderr) {
  TSpawn how{.Cwd = workDir,
             .Env = desktop.ClientEnv(options.User),
             .User = options.User,
             .Stdout = options.Stdout,
             .Stderr = ErrPath,
             .ControllingTerminal = options.ControllingTerminal};
  // Put over the desktop's environment, so an option's entry replaces one of the same name.
  for (const std::string& entry : options.Env) how.Env.Put(entry);
  std::vector<std::string> argv{options.Program.string()};
  if (!com1Device.empty()) {
    argv.push_back("--device");
    argv.push_back("COM1=" + com1Device);
  }
  argv.insert(argv.end(), options.Args.begin(), options.Args.end());
  // A constructor has no result to return, so the reason goes where the program's own complaints
  // would be read.
  if (!Child.Start(argv, how)) WriteFile(ErrPath, Child.Error() + "\n");
}

std::optional<unsigned long> TTavlinRun::WaitMainWindow(milliseconds timeout) {
  Window = Desktop.WaitWindow(MainWindowName, timeout);
  if (Window) Desktop.Focus(*Window);
  return Window;
}

bool TTavlinRun::ChooseMenu(const std::string& altKey, const std::string& itemKey, milliseconds timeout) {
  if (!Window || !Desktop.Focus(*Window)) return false;
  // Counted before the key is pressed: the menu is recognized only by the number of visible
  // windows rising, and a later count could already include it.
  const std::size_t before = Desktop.VisibleWindows().size();
  if (!Desktop.Key(altKey)) return false;
  if (!WaitUntil([&] { return Desktop.VisibleWindows().size() > before; }, timeout)) return false;
  return Desktop.Key(itemKey);
}

std::optional<int> TTavlinRun::Quit(milliseconds timeout) {
  if (!Window && !WaitMainWindow()) return std::nullopt;
  Desktop.Focus(*Window);
  Desktop.Key("alt+c");
  Desktop.Key("q");
  // The box need not appear; without it the wait runs out after 5 s and the exit is awaited all
  // the same. An empty result means no main window, or a child still running at the deadline.
  if (const auto box = Desktop.WaitWindow("Exit", milliseconds(5000))) {
    Desktop.WaitFocus(*box, milliseconds(5000));
    Desktop.Key("n");
  }
  return Child.Wait(timeout);
}

bool TTavlinRun::TypeIntoFileDialog(const std::string& itemKey, const std::string& caption,
                                    const fs::path& path) {
  Desktop.Key("alt+s");
  Desktop.Key(itemKey);
  const auto dialog = Desktop.WaitWindow(caption, milliseconds(10000));
  if (!dialog || !Desktop.WaitFocus(*dialog, milliseconds(10000))) return false;
  // Selects the name already in the field so that typing replaces it. Confirming is left to the
  // caller.
  Desktop.Key("ctrl+a");
  Desktop.Xdo({"type", "--delay", "5", path.string()});
  return true;
}

std::string TTavlinRun::SaveScreen(const fs::path& path) {
  WaitMainWindow();
  if (!TypeIntoFileDialog("s", "File Save As", path)) return "(no File Save As dialog)";
  Desktop.Key("Return");
  Desktop.WaitWindowGone("File Save As", milliseconds(10000));
  // Up to 200 * 50 ms = 10 s. Existence is the only signal, so path should not exist before the
  // save.
  for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(milliseconds(50));
  // The save writes 60 short lines at once; a moment more and it is whole.
  std::this_thread::sleep_for(milliseconds(100));
  return ReadFile(path);
}

}  // namespace tavlin::testing
