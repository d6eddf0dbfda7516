#pragma once
// A private X server (Xvfb, no window manager) and the hands and eyes on it: xdotool for keys, mouse
// and windows, ImageMagick's import for screenshots. Xvfb picks a free display itself, so tests that
// run side by side never share one; its clients get a home and runtime folder of their own, so Qt
// keeps no state (a file dialog's last folder) from one run to the next or in the user's home.
// They see the fonts of a fontconfig of their own (FONTCONFIG_FILE): the folders of the fonts
// scripts/setup installs and no others, so that a font package installed later cannot change how
// the window looks.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {

struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};

struct TImage {
  int Width = 0, Height = 0;
  std::vector<TRgb> Pixels;  // row by row
  const TRgb& At(int x, int y) const {
    return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
  }
  bool Empty() const { return Pixels.empty(); }
};

// The folders of the fonts scripts/setup installs, the only ones the desktop's clients see.
std::vector<fs::path> SuiteFontFolders();
// Where Debian's fonts-urw-base35 puts its fonts (the PostScript clones, "Courier" among them).
inline const fs::path UrwFontFolder = "/usr/share/fonts/opentype/urw-base35";

// A binary PPM (P6) with a maximum of 255 or 65535; an empty image when it is not one.
TImage LoadPpm(const std::string& bytes);

struct TWindowInfo {
  unsigned long Id = 0;
  std::string Name;
};

class TDesktop {
 public:
  TDesktop() = default;
  ~TDesktop() { Stop(); }
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  // Starts Xvfb; its log and its clients' folders go into folder (empty: a temporary folder of its
  // own). False with Error() set.
  bool Start(const fs::path& folder = {});
  // Font folders the clients see besides the suite's own; set before Start.
  std::vector<fs::path> ExtraFontFolders;
  bool Ok() const { return !DisplayName.empty(); }
  void Stop() { Server.Stop(); }
  const std::string& Display() const { return DisplayName; }
  const std::string& Error() const { return Failure; }
  // The environment of a client of this server; run as another user, with folders that user owns.
  TEnvironment ClientEnv(std::optional<uid_t> user = std::nullopt);

  std::vector<TWindowInfo> VisibleWindows();
  // The first visible window named exactly name.
  std::optional<unsigned long> FindWindow(const std::string& name);
  std::optional<unsigned long> WaitWindow(const std::string& name, milliseconds limit);
  bool WaitWindowGone(const std::string& name, milliseconds limit);
  // Waits until the window has the keyboard focus. A dialog is shown a moment before it takes the
  // focus: keys typed in between go elsewhere.
  bool WaitFocus(unsigned long window, milliseconds limit);

  // xdotool with these arguments; false (and the reason in Error()) when it fails.
  bool Xdo(const std::vector<std::string>& args);
  std::string XdoOutput(const std::vector<std::string>& args);
  bool Focus(unsigned long window) { return Xdo({"windowfocus", "--sync", std::to_string(window)}); }
  // Keys to the focused window, e.g. Key("alt+c").
  bool Key(const std::string& keys) { return Xdo({"key", "--delay", "30", keys}); }
  bool Type(const std::string& text) { return Xdo({"type", "--delay", "25", text}); }
  // A click of the button at x, y in the window.
  bool Click(unsigned long window, int x, int y, int button);

  // A screenshot of the window, kept as path (PPM); empty when it could not be taken.
  TImage Shot(unsigned long window, const std::string& path);
  TImage ShotRoot(const std::string& path);

 private:
  std::string WindowName(unsigned long window);

  std::optional<TTempDir> OwnFolder;
  fs::path Folder;
  TEnvironment Client;
  TChild Server;
  std::string DisplayName;
  std::string Failure;
};

}  // namespace tavlin::testing
