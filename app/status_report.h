#pragma once
// Keeps the status line showing the port, its line and state, and the input mode, and tells of an
// open that failed once, on the error stream (standard error in the program). Asked after every poll,
// so whatever changed the port (the set-up, Configure, a device pulled) shows at once; a field is
// handed to the status line only when its text changed.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/comm_driver.h"
#include "platform/port_map.h"
#include "platform/status_line.h"

namespace tavlin {

class TStatusReport {
 public:
  // Either may be missing: a window without a status line, or without an error stream.
  TStatusReport(IStatusLine* line, std::function<void(const std::string&)> warn)
      : Line(line), Warn(std::move(warn)) {}

  // portName is "Com1".."Com4", the port the settings name; terminal, what its terminal is.
  void Refresh(const ICommDriver& comm, std::string_view portName, bool hzOff, bool autoHz,
               const TPortTerminal& terminal);
  // Characters that could not be sent (no GB2312 form): n more since the start, shown at once.
  // Whoever drops them rings the bell.
  void CountNotSent(std::size_t n);
  // A paste's progress (empty: none going out).
  void ShowPaste(std::string text) { Show(TStatusField::Paste, std::move(text)); }

 private:
  void Show(TStatusField field, std::string text);

  IStatusLine* Line;
  std::function<void(const std::string&)> Warn;
  std::array<std::string, StatusFieldCount> Shown;
  std::array<bool, StatusFieldCount> Known{};
  std::size_t NotSent = 0;
  std::string LastWarned;  // the port name and open attempt last told of
};

// "1 character not sent", "N characters not sent"; empty for none.
std::string NotSentText(std::size_t count);

// "GBK, ANSI 80x24": the encoding and the emulation as their menus name them, and the screen's size.
std::string TerminalText(const TPortTerminal& terminal);

// "Off HZ", "HZ on" or "Auto HZ", as the Input Mode menu names them.
std::string InputModeText(bool hzOff, bool autoHz);

}  // namespace tavlin
