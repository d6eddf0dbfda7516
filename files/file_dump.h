#pragma once
// Command 114: a text file sent to the line one line at a time, each line's text up to a NUL and
// then CR alone. Nothing is lost when the file is larger than the transmit queue: a line is handed
// over as the queue makes room for all of it, while the window goes on handling its events.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "comm/port_link.h"
#include "files/dump_line_reader.h"
#include "platform/dialog_host.h"
#include "platform/message_box.h"
#include "platform/user_files.h"

namespace tavlin {

// What the window lends the dump.
struct TDumpHooks {
  // Handles the window's events for a moment (received bytes, painting, the transmit queue's
  // drain) and may sleep until something happens, but no longer than `longest` when that is given
  // (the dump then has something to do on time, such as opening its progress box). Called while
  // the dump waits for room, and now and then in between so the window never freezes.
  std::function<void(std::optional<std::chrono::milliseconds> longest)> Pump;
  // True once the window is closing: the dump stops before anything else happens.
  std::function<bool()> StopRequested;
  // A monotonic clock; the default is std::chrono::steady_clock.
  std::function<std::chrono::steady_clock::time_point()> Now;
};

// After this long a dump shows its progress with a Cancel button.
inline constexpr std::chrono::milliseconds DumpProgressDelay{1000};

// The dump of one file as steps, so that waiting can be driven and tested from outside.
class TFileDump {
 public:
  enum class TStep : uint8_t {
    Sent,      // a line (or the rest of one) went into the transmit queue
    Waiting,   // the queue has no room now; the line is kept for the next step
    Finished,  // the whole file is handed over
  };

  // Opens the file for reading; false when it cannot be opened or is not a regular file. It never
  // waits: a FIFO or a device is refused at once.
  bool Open(const std::string& path);

  // Moves the next line, or what is left of it, into the transmit queue. A line waits until the
  // queue has room for all of it, so the queue never ends in half a line; only a queue smaller than
  // the line takes it in parts. Without a port the lines are read and dropped, as the writes would
  // send nothing.
  TStep Step(ILineWriter& line);

  // True while part of a line is in the queue and the rest is not yet.
  bool InLine() const { return LineStarted && !Pending.empty(); }

  uint64_t BytesRead() const { return Reader ? Reader->Consumed() : 0; }
  uint64_t FileSize() const { return Size; }

 private:
  TFilePtr File;
  std::unique_ptr<TDumpLineReader> Reader;
  std::string Pending;       // the bytes of the current line not yet accepted
  bool LineStarted = false;  // some of the current line was accepted
  uint64_t Size = 0;
};

enum class TDumpOutcome : uint8_t { NotStarted, NotFound, Completed, Cancelled, Stopped };

// The whole command: the open form of the file dialog ("*.txt"), "File not Found!" for a file that
// cannot be read, then the dump with its progress box one second after the start, also while the
// line takes nothing. Cancel there stops at the end of the line being sent, with its CR. Whether
// the line is open is asked at every step, so a port the window closes meanwhile is noticed.
TDumpOutcome RunFileDump(IDialogHost& host, IMessageBox& box, ILineWriter& line, const TDumpHooks& hooks);

// The dump of a named file without dialogs (used by RunFileDump after its dialog).
TDumpOutcome DumpFile(TFileDump& dump, IDialogHost& host, ILineWriter& line, const TDumpHooks& hooks,
                      const std::string& label);

}  // namespace tavlin
