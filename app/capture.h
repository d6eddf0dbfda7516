#pragma once
// A capture: every byte received, raw and in the order the interpreter gets it, added to a file.
// The bytes wait in a buffer and go out when it fills, when the port has nothing more waiting, and
// at least once a second while bytes keep coming, so a flood costs few writes and the file is never
// more than a second behind. A stamped capture writes the same bytes with the time each line began
// before it, as tio's timestamps do.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/byte_log.h"
#include "core/bytes.h"
#include "platform/append_file.h"

namespace tavlin {

class TCapture {
 public:
  static constexpr std::size_t BufferBytes = 64 * 1024;
  static constexpr std::chrono::milliseconds FlushEvery{1000};

  bool Running() const { return File != nullptr; }
  // The file of the capture that runs, or else of the last one.
  const std::string& Path() const { return Path_; }

  // Starts writing to file (opened at path); a capture that runs is ended first. stamps: each line
  // written with the time it began before it (TTimestampedText), in place of the raw bytes.
  void Start(std::unique_ptr<IAppendFile> file, std::string path, std::chrono::steady_clock::time_point now,
             std::function<std::string()> stamps = {});
  bool Stamped() const { return Stamps != nullptr; }
  // Adds received bytes; writes the buffer when it is full. False, with the reason, when a write
  // failed: the capture has then ended.
  bool Take(const Byte* bytes, std::size_t count, std::string& why) {
    if (!File) return true;
    if (Stamps) {
      Stamped_.clear();
      Stamps->Add(std::string_view(reinterpret_cast<const char*>(bytes), count), Stamped_);
      bytes = reinterpret_cast<const Byte*>(Stamped_.data());
      count = Stamped_.size();
    }
    if (Pending.size() + count > BufferBytes) return Write(bytes, count, why);
    Pending.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  // Writes what waits when the port has nothing more (drained) or a second has passed since the
  // last write. False, with the reason, when the write failed and the capture ended.
  bool Flush(bool drained, std::chrono::steady_clock::time_point now, std::string& why);
  // Writes what waits and closes the file. False, with the reason, when the last write failed.
  bool Stop(std::string& why);

 private:
  bool Write(const Byte* more, std::size_t count, std::string& why);

  std::unique_ptr<IAppendFile> File;
  std::string Path_;
  std::string Pending;
  std::chrono::steady_clock::time_point LastWrite{};
  std::unique_ptr<TTimestampedText> Stamps;
  std::string Stamped_;  // Take's bytes with their stamps
};

// The local time with milliseconds, as a stamped capture writes it: "2027-01-02 09:10:39.123".
std::string LocalTimeStamp(std::chrono::system_clock::time_point when);

}  // namespace tavlin
