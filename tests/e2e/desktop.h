#pragma once
// A private X server (Xvfb, no window manager) and the hands and eyes on it: xdotool for keys, mouse
// and windows, ImageMagick's import for screenshots.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/processes.h"

namespace tavlin::e2e {

struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};

struct TImage {
  int Width = 0, Height = 0;
  std::vector<TRgb> Pixels;  // row by row
  const TRgb& At(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
  bool Empty() const { return Pixels.empty(); }
};

// A binary PPM (P6) with a maximum of 255 or 65535; an empty image when it is not one.
TImage LoadPpm(const std::string& bytes);

struct TWindowInfo {
  unsigned long Id = 0;
  std::string Name;
};

class TDesktop {
 public:
  TDesktop() = default;
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  // Starts Xvfb on a free display; false with Error() set.
  bool Start(const std::string& workDir);
  void Stop() { Server.Stop(); }
  const std::string& Display() const { return DisplayName; }
  const std::string& Error() const { return Failure; }
  // The environment of a client of this server.
  TEnvironment ClientEnv() const;

  std::vector<TWindowInfo> VisibleWindows();
  // The visible window named exactly name.
  std::optional<unsigned long> FindWindow(const std::string& name);
  std::optional<unsigned long> WaitWindow(const std::string& name, std::chrono::milliseconds limit);
  bool WaitWindowGone(const std::string& name, std::chrono::milliseconds limit);

  // xdotool with these arguments; false (and the reason in Error()) when it fails.
  bool Xdo(const std::vector<std::string>& args);
  std::string XdoOutput(const std::vector<std::string>& args);
  bool Focus(unsigned long window) { return Xdo({"windowfocus", "--sync", std::to_string(window)}); }
  bool Key(const std::string& keys) { return Xdo({"key", "--delay", "30", keys}); }
  bool Type(const std::string& text) { return Xdo({"type", "--delay", "25", text}); }
  // A click of the button at x, y in the window.
  bool Click(unsigned long window, int x, int y, int button);

  // A screenshot of the window, kept as path (PPM); empty when it could not be taken.
  TImage Shot(unsigned long window, const std::string& path);
  TImage ShotRoot(const std::string& path);

 private:
  TChild Server;
  std::string DisplayName;
  std::string RuntimeDir;
  std::string Failure;
};

}  // namespace tavlin::e2e
