#pragma once
// A Chinese input method as a person has it on the desktop, for the end-to-end tests: its daemon on
// a private D-Bus session, with a home, configuration and data folder made fresh for each run (the
// engines learn from every choice, which would reorder the candidates of the next run), set up with
// the US keyboard and pinyin, and switched on and off with its remote control rather than a key.
#include <string>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {

enum class TInputMethodKind { Fcitx5, IBus };

class TInputMethod {
 public:
  explicit TInputMethod(TInputMethodKind kind) : Kind(kind) {}
  ~TInputMethod() { Stop(); }
  TInputMethod(const TInputMethod&) = delete;
  TInputMethod& operator=(const TInputMethod&) = delete;

  const char* Name() const { return Kind == TInputMethodKind::Fcitx5 ? "fcitx5" : "ibus"; }
  // Whether the programs it needs are installed; the missing one's name otherwise.
  std::string Missing() const;

  // Starts the bus and the daemon on the desktop, its log in logFolder, and waits until the daemon
  // owns its name on the bus. False with Error() set.
  bool Start(TDesktop& desktop, const fs::path& logFolder, milliseconds limit);
  void Stop();
  // NAME=VALUE entries that make a Qt program use it: the module, the bus, the same home folders.
  std::vector<std::string> ClientEnv() const;

  // Waits until a program's input context has the keyboard focus: the daemon knows where keys go.
  bool WaitFocusedClient(milliseconds limit);
  // The pinyin engine on, or off (keys go through as typed); waits until the daemon says so.
  bool SwitchOn(milliseconds limit);
  bool SwitchOff(milliseconds limit);
  // Keys (xdotool names) that commit a character GB2312 lacks, and what of the commit GB2312 has
  // (UTF-8): fcitx5 commits 焜 alone, from a quick phrase; ibus 中國, pinyin turned traditional.
  struct TOutsideGb2312 {
    std::vector<std::string> Keys;
    std::string Kept;
  };
  TOutsideGb2312 OutsideGb2312() const;

  const std::string& Error() const { return Failure; }
  std::string Log() const { return ReadFile(LogPath); }

 private:
  TEnvironment Env() const;
  fs::path OutPath() const;  // the daemon's standard output, beside its log
  TRunResult Remote(const std::vector<std::string>& args) const;
  bool NameOwned(const std::string& name) const;
  bool WaitState(bool on, milliseconds limit);
  bool WriteFcitxProfile();
  bool StartIBus(milliseconds limit);

  TInputMethodKind Kind;
  std::optional<TTempDir> Home;  // home, configuration, data, the bus's socket
  TEnvironment Base;
  std::string BusAddress;
  std::string IBusAddress;
  fs::path LogPath;
  TChild Bus, Daemon;
  std::string Failure;
};

}  // namespace tavlin::testing
