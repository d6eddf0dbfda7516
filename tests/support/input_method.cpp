#include "tests/support/input_method.h"

#include <unistd.h>

namespace tavlin::testing {
namespace {

// The groups a Chinese user has: the US keyboard, and pinyin when the engine is switched on.
constexpr const char* FcitxProfile = R"([Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
)";

// No pop-up naming the engine at each switch: a window that comes and goes on its own.
constexpr const char* FcitxConfig = R"([Behavior]
ShowInputMethodInformation=False
ShowInputMethodInformationWhenFocusIn=False
)";

// A quick phrase of our own: ";kunx" and a space commit 焜, which GB2312 lacks. Fixed, where a
// character's place among pinyin candidates is not.
constexpr const char* FcitxQuickPhrases = "kunx \xe7\x84\x9c\n";

// Addons a test has no use for: other frontends and desktops' panels, the clipboard's history,
// English word hints among the candidates, notifications on a bus with no one to show them.
constexpr const char* FcitxDisabled =
    "--disable=wayland,waylandim,kimpanel,notificationitem,notifications,clipboard,spell,fcitx4frontend,"
    "ibusfrontend,xim,emoji,unicode";

}  // namespace

std::string TInputMethod::Missing() const {
  std::vector<std::string> programs{"dbus-daemon", "dbus-send"};
  if (Kind == TInputMethodKind::Fcitx5) {
    programs.insert(programs.end(), {"fcitx5", "fcitx5-remote"});
  } else {
    programs.insert(programs.end(), {"ibus-daemon", "ibus"});
  }
  for (const std::string& p : programs)
    if (FindProgram(p).empty()) return p;
  if (Kind == TInputMethodKind::IBus)
    for (const char* p : {"/usr/libexec/ibus-memconf", "/usr/libexec/ibus-engine-libpinyin"})
      if (::access(p, X_OK) != 0) return p;
  return {};
}

fs::path TInputMethod::OutPath() const {
  fs::path out = LogPath;
  return out.replace_extension(".out");
}

TEnvironment TInputMethod::Env() const {
  TEnvironment env = Base;
  env.Set("DBUS_SESSION_BUS_ADDRESS", BusAddress);
  if (!IBusAddress.empty()) env.Set("IBUS_ADDRESS", IBusAddress);
  return env;
}

std::vector<std::string> TInputMethod::ClientEnv() const {
  std::vector<std::string> out;
  const fs::path home = Home->Path() / "home";
  out.push_back("HOME=" + home.string());
  out.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
  out.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
  out.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
  out.push_back("DBUS_SESSION_BUS_ADDRESS=" + BusAddress);
  if (Kind == TInputMethodKind::Fcitx5) {
    out.push_back("QT_IM_MODULE=fcitx");
    out.push_back("XMODIFIERS=@im=fcitx");
  } else {
    out.push_back("QT_IM_MODULE=ibus");
    out.push_back("XMODIFIERS=@im=ibus");
    if (!IBusAddress.empty()) out.push_back("IBUS_ADDRESS=" + IBusAddress);
  }
  return out;
}

TRunResult TInputMethod::Remote(const std::vector<std::string>& args) const {
  return RunProgram(args, {.Env = Env()}, 10s);
}

bool TInputMethod::NameOwned(const std::string& name) const {
  const TRunResult r =
      Remote({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name});
  return r.Code == 0 && r.Out.find("boolean true") != std::string::npos;
}

bool TInputMethod::WriteFcitxProfile() {
  const fs::path home = Home->Path() / "home";
  std::error_code ec;
  fs::create_directories(home / ".config/fcitx5", ec);
  fs::create_directories(home / ".local/share/fcitx5/data/quickphrase.d", ec);
  return WriteFile(home / ".config/fcitx5/profile", FcitxProfile) &&
         WriteFile(home / ".config/fcitx5/config", FcitxConfig) &&
         WriteFile(home / ".local/share/fcitx5/data/quickphrase.d/tavlin.mb", FcitxQuickPhrases);
}

bool TInputMethod::Start(TDesktop& desktop, const fs::path& logFolder, milliseconds limit) {
  if (const std::string missing = Missing(); !missing.empty()) {
    Failure = missing + " is not installed (scripts/setup installs it)";
    return false;
  }
  Home.emplace("ime");
  const fs::path home = Home->Path() / "home";
  std::error_code ec;
  for (const char* sub : {".config", ".local/share", ".cache"}) fs::create_directories(home / sub, ec);
  Base = desktop.ClientEnv();
  for (const std::string& entry : ClientEnv()) Base.Put(entry);
  LogPath = logFolder / (std::string(Name()) + ".log");

  // The bus: a session of its own, at a socket we name, so its address is known before it runs.
  BusAddress = "unix:path=" + (Home->Path() / "bus").string();
  if (!Bus.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + BusAddress},
                 {.Env = Env(), .Stderr = logFolder / "dbus.log"})) {
    Failure = Bus.Error();
    return false;
  }
  if (!WaitUntil([&] { return fs::exists(Home->Path() / "bus") && NameOwned("org.freedesktop.DBus"); },
                 limit)) {
    Failure = "the private bus never came up: " + ReadFile(logFolder / "dbus.log");
    return false;
  }
  if (Kind == TInputMethodKind::IBus) return StartIBus(limit);

  if (!WriteFcitxProfile()) {
    Failure = "cannot write the fcitx5 profile in " + home.string();
    return false;
  }
  if (!Daemon.Start({"fcitx5", FcitxDisabled}, {.Env = Env(), .Stdout = OutPath(), .Stderr = LogPath})) {
    Failure = Daemon.Error();
    return false;
  }
  if (!WaitUntil([&] { return NameOwned("org.fcitx.Fcitx5") || !Daemon.Running(); }, limit) ||
      !Daemon.Running()) {
    Failure = "fcitx5 never took its name on the bus: " + Log();
    return false;
  }
  return true;
}

bool TInputMethod::StartIBus(milliseconds limit) {
  // No panel, no emoji window, settings in memory: nothing outlives the run. ibus has a bus of its
  // own, whose address it tells once it is up; the engines need its configuration service.
  Base.Set("GSETTINGS_BACKEND", "memory");
  if (!Daemon.Start({"ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--cache=none",
                     "--config=/usr/libexec/ibus-memconf", "--verbose"},
                    {.Env = Env(), .Stdout = OutPath(), .Stderr = LogPath})) {
    Failure = Daemon.Error();
    return false;
  }
  const bool up = WaitUntil(
      [&] {
        const std::string address = Remote({"ibus", "address"}).Out;
        if (address.rfind("unix:", 0) != 0 || !Daemon.Running()) return !Daemon.Running();
        IBusAddress = address.substr(0, address.find('\n'));
        return true;
      },
      limit, 100ms);
  if (!up || !Daemon.Running()) {
    Failure = "ibus-daemon never told its address: " + Log();
    return false;
  }
  return true;
}

void TInputMethod::Stop() {
  Daemon.Stop();
  Bus.Stop();
}

bool TInputMethod::WaitFocusedClient(milliseconds limit) {
  if (Kind == TInputMethodKind::Fcitx5) {
    // 0: no input context has the focus; 1: one has, the engine off; 2: on.
    const bool focused = WaitUntil(
        [&] {
          const std::string state = Remote({"fcitx5-remote"}).Out;
          return state == "1\n" || state == "2\n";
        },
        limit, 100ms);
    if (!focused) Failure = "no input context of fcitx5 ever had the focus";
    return focused;
  }
  const bool focused = WaitUntil(
      [&] {
        const TRunResult r =
            Remote({"dbus-send", "--bus=" + IBusAddress, "--print-reply", "--dest=org.freedesktop.IBus",
                    "/org/freedesktop/IBus", "org.freedesktop.IBus.CurrentInputContext"});
        return r.Code == 0 && r.Out.find("InputContext_") != std::string::npos;
      },
      limit, 100ms);
  if (!focused) Failure = "no input context of ibus ever had the focus";
  return focused;
}

bool TInputMethod::WaitState(bool on, milliseconds limit) {
  const bool reached = WaitUntil(
      [&] {
        if (Kind == TInputMethodKind::Fcitx5) {
          const std::string want = on ? "2\n" : "1\n";
          if (Remote({"fcitx5-remote"}).Out != want) return false;
          return !on || Remote({"fcitx5-remote", "-n"}).Out == "pinyin\n";
        }
        return Remote({"ibus", "engine"}).Out == (on ? "libpinyin\n" : "xkb:us::eng\n");
      },
      limit, 50ms);
  if (!reached) Failure = std::string(Name()) + " never switched " + (on ? "on" : "off");
  return reached;
}

bool TInputMethod::SwitchOn(milliseconds limit) {
  // ibus has no engine that is off: the US keyboard stands for it.
  if (Kind == TInputMethodKind::Fcitx5)
    Remote({"fcitx5-remote", "-o"});
  else
    Remote({"ibus", "engine", "libpinyin"});
  return WaitState(true, limit);
}

bool TInputMethod::SwitchOff(milliseconds limit) {
  if (Kind == TInputMethodKind::Fcitx5)
    Remote({"fcitx5-remote", "-c"});
  else
    Remote({"ibus", "engine", "xkb:us::eng"});
  return WaitState(false, limit);
}

TInputMethod::TOutsideGb2312 TInputMethod::OutsideGb2312() const {
  if (Kind == TInputMethodKind::Fcitx5) return {{"semicolon", "k", "u", "n", "x", "space"}, ""};
  // Ctrl+Shift+F switches libpinyin between simplified and traditional characters.
  return {{"ctrl+shift+f", "z", "h", "o", "n", "g", "g", "u", "o", "space", "ctrl+shift+f"}, "\xe4\xb8\xad"};
}

}  // namespace tavlin::testing
