#pragma once
// The real terminal program on a private desktop, in a folder of its own (Tavlin.ini lives in the
// folder it starts in), with COM1 on a device, driven through its menus with xdotool.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {

// The main window's caption.
constexpr const char* MainWindowName = "Tavlin 1.5 for Ost";

struct TTavlinOptions {
  fs::path Program = BinDir() / "tavlin";
  std::vector<std::string> Args{};  // after --device
  std::vector<std::string> Env{};   // NAME=VALUE on top of the desktop's client environment
  std::optional<uid_t> User{};      // run as this user, when we are root
  fs::path ControllingTerminal{};   // a session of its own with this terminal as its controlling one
  fs::path Stdout{};                // empty: /dev/null
  fs::path Stderr{};                // empty: tavlin.stderr beside the work folder (in its TTempDir)
};

class TTavlinRun {
 public:
  // COM1 on com1Device; none ("") gives no --device.
  TTavlinRun(TDesktop& desktop, const fs::path& workDir, const std::string& com1Device,
             TTavlinOptions options = {});

  TChild& Process() { return Child; }
  // Waits for the main window and gives it the focus (without a window manager nobody else gives it
  // back after a dialog); its id.
  std::optional<unsigned long> WaitMainWindow(milliseconds timeout = milliseconds(20000));
  // The menu bar's pop-up by its access key (alt+c), once it shows its item by its access key: false
  // when the main window could not take the focus or the pop-up did not come.
  bool ChooseMenu(const std::string& altKey, const std::string& itemKey,
                  milliseconds timeout = milliseconds(20000));
  // Communication, Quit, then No in "Quit with Hang Up?": the exit code (nothing: no exit).
  std::optional<int> Quit(milliseconds timeout = milliseconds(20000));
  // Screen > the item with this access key, and path typed over the name in its file dialog
  // (caption), not yet confirmed: the caller presses Return. False when the dialog did not come.
  bool TypeIntoFileDialog(const std::string& itemKey, const std::string& caption, const fs::path& path);
  // Screen save to File through its dialog, into path; the file's bytes.
  std::string SaveScreen(const fs::path& path);
  // What the program wrote to its standard error.
  std::string Errors() const { return ReadFile(ErrPath); }

 private:
  TDesktop& Desktop;
  fs::path ErrPath;
  TChild Child;
  std::optional<unsigned long> Window;
};

}  // namespace tavlin::testing
