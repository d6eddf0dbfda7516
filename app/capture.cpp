/*
 * Carries received bytes to a file through a buffer in memory. Bytes wait in Pending and go out
 * through Write, which Flush and Stop call with no bytes of their own. File doubles as the running
 * flag: a failed write resets it, and later Take, Flush and Stop calls then return true and do
 * nothing until the next Start.
 */
#include "app/capture.h"

#include <ctime>

namespace tavlin {

std::string LocalTimeStamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return text;
}

void TCapture::Start(std::unique_ptr<IAppendFile> file, std::string path,
                     std::chrono::steady_clock::time_point now, std::function<std::string()> stamps) {
  // The reason is dropped here; TCaptureFeature::Start stops a running capture itself beforehand,
  // so it can still tell it.
  std::string ignored;
  Stop(ignored);
  File = std::move(file);
  Path_ = std::move(path);
  Pending.clear();
  Pending.reserve(BufferBytes);
  LastWrite = now;
  Stamps = stamps ? std::make_unique<TTimestampedText>(std::move(stamps)) : nullptr;
}

bool TCapture::Write(const Byte* more, std::size_t count, std::string& why) {
  // What waits goes first, to keep the order of arrival. With 60000 bytes waiting, 10000 more pass
  // Take's limit of 65536: the 60000 are written and the 10000 wait.
  bool ok = Pending.empty() || File->Append(Pending, why);
  Pending.clear();
  if (ok && count != 0) {
    // More than a buffer's worth goes out at once rather than through the buffer.
    const std::string_view bytes(reinterpret_cast<const char*>(more), count);
    if (count >= BufferBytes)
      ok = File->Append(bytes, why);
    else
      Pending.append(bytes);
  }
  if (!ok) File.reset();
  return ok;
}

bool TCapture::Flush(bool drained, std::chrono::steady_clock::time_point now, std::string& why) {
  if (!File || Pending.empty()) return true;
  if (!drained && now - LastWrite < FlushEvery) return true;
  LastWrite = now;
  return Write(nullptr, 0, why);
}

bool TCapture::Stop(std::string& why) {
  if (!File) return true;
  const bool ok = Write(nullptr, 0, why);
  File.reset();
  Pending.clear();
  Pending.shrink_to_fit();
  return ok;
}

}  // namespace tavlin
