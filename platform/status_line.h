#pragma once
// The status line under the screen: a row of short texts, one for each field, in the order of the
// fields. An empty text hides its field.
#include <cstddef>
#include <string_view>

namespace tavlin {

enum class TStatusField : std::size_t {
  Port,       // "Com1 /dev/ttyUSB0"
  Line,       // "115200 8N1, RTS/CTS"
  PortState,  // "open", "not open: in use by PID 1234", "device gone"
  LostBytes,  // "12 bytes lost"
  NotSent,    // "3 characters not sent": typed or pasted characters the line cannot carry
  InputMode,  // "Off HZ", "HZ on", "Auto HZ"
  Paste,      // "paste 45 % of 12 345 bytes, Esc stops", while a paste goes out
  Terminal,   // "GBK, ANSI 80x24": the host's encoding, the emulation and the screen's size
};
inline constexpr std::size_t StatusFieldCount = 8;

class IStatusLine {
 public:
  virtual ~IStatusLine() = default;
  virtual void SetField(TStatusField field, std::string_view text) = 0;
};

}  // namespace tavlin
