#pragma once
// Counts the bells rung on an X server, as the keyboard extension reports them (XkbBellNotify): a
// program's alert sound under Xvfb, where nothing can be heard.
#include <atomic>
#include <string>
#include <thread>

namespace tavlin::testing {

class TBellWatch {
 public:
  TBellWatch() = default;
  ~TBellWatch() { Stop(); }
  TBellWatch(const TBellWatch&) = delete;
  TBellWatch& operator=(const TBellWatch&) = delete;

  // Connects to the display and listens from now on; false with Error() set.
  bool Start(const std::string& display);
  void Stop();
  int Bells() const { return Count.load(); }
  const std::string& Error() const { return Failure; }

 private:
  void Listen();

  void* Connection = nullptr;  // the Display, kept out of this header
  int EventBase = 0;
  std::atomic<bool> Stopping{false};
  std::atomic<int> Count{0};
  std::thread Worker;
  std::string Failure;
};

}  // namespace tavlin::testing
