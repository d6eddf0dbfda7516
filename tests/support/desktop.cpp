/*
 * Runs a private X server and drives it through external programs. Start launches Xvfb, learns its
 * display number over a pipe and builds the Client environment that later xdotool and import runs
 * use, so it has to succeed first. Window queries parse xdotool's text output, and the Wait
 * methods repeat those queries until they hold or the limit passes. Screenshots travel through a
 * PPM file, which LoadPpm decodes into pixels.
 */
#include "tests/support/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace tavlin::testing {

TImage LoadPpm(const std::string& bytes) {
  TImage image;
  size_t pos = 0;
  // Skips blanks and # comment lines, then returns the next word. At the end of the data it
  // returns an empty string, which atoi turns into 0, so a cut-off header is refused by the checks
  // below.
  auto token = [&]() -> std::string {
    for (;;) {
      while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
      if (pos < bytes.size() && bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    const size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  };
  if (token() != "P6") return image;
  const int width = std::atoi(token().c_str()), height = std::atoi(token().c_str());
  const int maxval = std::atoi(token().c_str());
  // Exactly one byte is skipped, since the first pixel byte may itself have the value of a blank.
  ++pos;  // the one blank after the header
  const size_t sample = maxval > 255 ? 2 : 1;
  // The pixel reads below have no bounds check of their own, so the length is settled here. "P6 2
  // 1 255" and a newline take 11 bytes, and 2 * 1 * 3 samples of one byte make 17 the least
  // accepted.
  if (width <= 0 || height <= 0 || maxval <= 0 ||
      bytes.size() < pos + static_cast<size_t>(width) * static_cast<size_t>(height) * 3 * sample)
    return image;
  image.Width = width;
  image.Height = height;
  image.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
  // Scales sample i to 0..255, rounding down. Two-byte samples come high byte first: 0x80 0x00
  // with a maximum of 65535 is 32768 * 255 / 65535, which gives 127.
  auto value = [&](size_t i) -> uint8_t {
    if (sample == 1) return static_cast<uint8_t>(p[i] * 255 / maxval);
    return static_cast<uint8_t>((p[2 * i] << 8 | p[2 * i + 1]) * 255 / maxval);
  };
  for (size_t i = 0; i < image.Pixels.size(); ++i)
    image.Pixels[i] = TRgb{value(3 * i), value(3 * i + 1), value(3 * i + 2)};
  return image;
}

std::vector<fs::path> SuiteFontFolders() {
  // fonts-liberation (the fixed font), fonts-wqy-zenhei (the Chinese glyphs) and fonts-dejavu-core
  // (the dialogs' own text).
  return {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/wqy",
          "/usr/share/fonts/truetype/dejavu"};
}

namespace {

// A fontconfig that reads the machine's rules (aliases, hinting) but only the fonts in folders.
// The cache goes beside it; the machine's own is read when it is there.
std::string FontConfig(const std::vector<fs::path>& folders, const fs::path& cache) {
  std::string conf =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  for (const fs::path& f : folders) conf += "  <dir>" + f.string() + "</dir>\n";
  conf += "  <cachedir>" + cache.string() + "</cachedir>\n";
  conf += "  <cachedir>/var/cache/fontconfig</cachedir>\n";
  conf += "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
  return conf;
}

// The name as a regular expression that matches it alone (xdotool's are POSIX extended ones).
std::string Anchored(const std::string& name) {
  std::string out = "^";
  for (char c : name) {
    // Unescaped, a title's own punctuation would act as an operator: "Save (1)" has to become
    // "^Save \(1\)$" for the brackets to match themselves.
    if (std::strchr(".[]()*+?{}|^$\\", c)) out += '\\';
    out += c;
  }
  return out + "$";
}

}  // namespace

bool TDesktop::Start(const fs::path& folder) {
  if (folder.empty()) {
    // Reachable by everyone: a client run as another user keeps its folders in it.
    OwnFolder.emplace("desktop");
    // Execute without read lets other users pass through to a path they know, but not list the
    // folder.
    fs::permissions(OwnFolder->Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  Folder = folder.empty() ? OwnFolder->Path() : folder;
  const fs::path runtime = Folder / "runtime", home = Folder / "home";
  ::mkdir(runtime.c_str(), 0700);
  ::mkdir(home.c_str(), 0700);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    Failure = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // -displayfd: the server takes the first free display and writes its number when it is ready.
  TSpawn spawn;
  spawn.Stderr = Folder / "xvfb.log";
  spawn.PassFd = pipeFds[1];
  const bool started = Server.Start(
      {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, spawn);
  ::close(pipeFds[1]);
  // The parent's write end is closed by now, so if Xvfb dies, the read below sees the end of the
  // pipe instead of waiting for the deadline.
  if (!started) {
    ::close(pipeFds[0]);
    Failure = Server.Error() + " (is xvfb installed?)";
    return false;
  }
  std::string number;
  const auto deadline = TClock::now() + 20s;
  // The number may arrive in pieces, so only the newline marks it as complete. The short poll lets
  // the deadline be checked about every 200 ms while nothing comes.
  while (number.find('\n') == std::string::npos && TClock::now() < deadline) {
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (::poll(&fd, 1, 200) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  if (number.find('\n') == std::string::npos) {
    Failure = "Xvfb gave no display number: " + ReadFile(Folder / "xvfb.log");
    Server.Stop();
    return false;
  }
  // "99" and a newline become ":99". Ok() turns true from here on, as it tests this name.
  DisplayName = ":" + number.substr(0, number.find('\n'));
  std::vector<fs::path> fonts = SuiteFontFolders();
  // The extra folders are read only here; changing them later does not alter the fonts.conf
  // already written.
  fonts.insert(fonts.end(), ExtraFontFolders.begin(), ExtraFontFolders.end());
  WriteFile(Folder / "fonts.conf", FontConfig(fonts, Folder / "fontconfig-cache"));
  Client.Set("FONTCONFIG_FILE", (Folder / "fonts.conf").string());
  Client.Set("DISPLAY", DisplayName);
  Client.Set("QT_QPA_PLATFORM", "xcb");
  // Together with the xcb platform above, this keeps Qt clients on this server even when the tests
  // are started from a Wayland session.
  Client.Unset("WAYLAND_DISPLAY");
  Client.Set("XDG_RUNTIME_DIR", runtime.string());
  Client.Set("HOME", home.string());
  Client.Set("XDG_CONFIG_HOME", (home / ".config").string());
  return true;
}

TEnvironment TDesktop::ClientEnv(std::optional<uid_t> user) {
  TEnvironment env = Client;
  // Our own user shares the folders made in Start; user 1000, if different, gets user-1000 with
  // its own home and runtime.
  if (!user || *user == ::geteuid()) return env;
  const fs::path own = Folder / ("user-" + std::to_string(*user));
  // The parent comes first because the other two are made inside it. The group is given the same
  // number as the user.
  for (const fs::path& dir : {own, own / "home", own / "runtime"}) {
    ::mkdir(dir.c_str(), 0700);
    (void)!::chown(dir.c_str(), *user, static_cast<gid_t>(*user));
  }
  env.Set("XDG_RUNTIME_DIR", (own / "runtime").string());
  env.Set("HOME", (own / "home").string());
  env.Set("XDG_CONFIG_HOME", (own / "home/.config").string());
  return env;
}

bool TDesktop::Xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const TRunResult r = RunProgram(argv, {.Env = Client}, 15s);
  if (r.Code != 0) {
    std::ostringstream s;
    s << "xdotool";
    for (const auto& a : args) s << ' ' << a;
    s << " failed (" << DescribeStatus(r.Code) << "): " << r.Err;
    Failure = s.str();
    return false;
  }
  return true;
}

// The exit status is not looked at and Failure is left alone: callers take output without a window
// id as nothing found.
std::string TDesktop::XdoOutput(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, {.Env = Client}, 15s).Out;
}

std::string TDesktop::WindowName(unsigned long window) {
  std::string name = XdoOutput({"getwindowname", std::to_string(window)});
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

std::vector<TWindowInfo> TDesktop::VisibleWindows() {
  // One call for the ids, one for each name: xdotool's chaining stops at the first window.
  std::vector<TWindowInfo> out;
  std::istringstream ids(XdoOutput({"search", "--onlyvisible", "--name", ""}));
  // The loop ends at the first text that is not a number, so empty output gives an empty list.
  for (unsigned long id = 0; ids >> id;) out.push_back({id, WindowName(id)});
  return out;
}

std::optional<unsigned long> TDesktop::FindWindow(const std::string& name) {
  // xdotool's search ignores case: what it finds is compared exactly.
  std::istringstream ids(XdoOutput({"search", "--onlyvisible", "--name", Anchored(name)}));
  for (unsigned long id = 0; ids >> id;)
    if (WindowName(id) == name) return id;
  return std::nullopt;
}

std::optional<unsigned long> TDesktop::WaitWindow(const std::string& name, milliseconds limit) {
  std::optional<unsigned long> found;
  // The lambda keeps the id it found, so the window returned is the one that ended the wait, with
  // no second search.
  WaitUntil([&] { return (found = FindWindow(name)).has_value(); }, limit, 50ms);
  return found;
}

bool TDesktop::WaitWindowGone(const std::string& name, milliseconds limit) {
  // A window that is merely hidden counts as gone too, since FindWindow searches visible ones
  // only.
  return WaitUntil([&] { return !FindWindow(name); }, limit, 50ms);
}

bool TDesktop::WaitFocus(unsigned long window, milliseconds limit) {
  return WaitUntil(
      [&] {
        std::istringstream focused(XdoOutput({"getwindowfocus"}));
        unsigned long id = 0;
        // When xdotool prints no id, the extraction fails and the wait goes on.
        return focused >> id && id == window;
      },
      limit, 10ms);
}

bool TDesktop::Click(unsigned long window, int x, int y, int button) {
  // No --sync: it waits for the pointer to move, forever when it already is there.
  return Xdo({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click",
              std::to_string(button)});
}

TImage TDesktop::Shot(unsigned long window, const std::string& path) {
  // -silent: import rings the X bell for each picture otherwise, and the bell is something tests count.
  const TRunResult r =
      RunProgram({"import", "-silent", "-window", std::to_string(window), "ppm:" + path}, {.Env = Client});
  if (r.Code != 0) {
    Failure = "import failed: " + r.Err;
    return {};
  }
  return LoadPpm(ReadFile(path));
}

TImage TDesktop::ShotRoot(const std::string& path) {
  // Takes the whole screen, and unlike Shot leaves Failure as it was when import fails.
  const TRunResult r = RunProgram({"import", "-silent", "-window", "root", "ppm:" + path}, {.Env = Client});
  if (r.Code != 0) return {};
  return LoadPpm(ReadFile(path));
}

}  // namespace tavlin::testing
