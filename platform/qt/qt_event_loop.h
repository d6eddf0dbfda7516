#pragma once
// The application's message queue on Qt, and the watch on the open port's descriptor. The loop
// sleeps in Qt's dispatcher until a window event arrives or the descriptor is ready; whenever it is
// readable the device's bytes are moved into the driver's receive queue, also while a modal dialog
// or message box runs its own loop. The read side is watched only while that queue has room (when
// it is full the bytes wait in the device, so nothing is lost however long a dialog stays open), the
// write side only while the driver has bytes waiting to go out.
#include <poll.h>

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <vector>

#include "platform/comm_driver.h"
#include "platform/event_loop.h"

namespace tavlin {

class TQtPortWatch {
 public:
  // portId tells the open port's id at any moment (NoPort when none).
  TQtPortWatch(ICommDriver& comm, std::function<int()> portId);
  ~TQtPortWatch();

  // Follows the port: a new descriptor, none (-1), or the write side wanted or not.
  void Rearm();

  int WatchedDescriptor() const { return Fd; }
  long ReadWakeups = 0, WriteWakeups = 0;

 private:
  ICommDriver& Comm;
  std::function<int()> PortId;
  int Fd = -1;
  int Id = -1;
  std::unique_ptr<QSocketNotifier> Read, Write;
  QMetaObject::Connection AboutToBlock;
};

class TQtEventLoop final : public IEventLoop {
 public:
  TQtEventLoop();
  ~TQtEventLoop() override;

  // Watches the port from now on.
  void WatchPort(ICommDriver& comm, std::function<int()> portId);
  void StopWatching() {
    PortWatch.reset();
    Others = {};
    OtherWatches.clear();
  }
  // Other descriptors that have the loop's work waiting (a transfer's program and its pipes), asked
  // for each time this loop looks for messages: one that becomes ready wakes the loop once, and is
  // watched again the next time this loop (not a dialog's) looks.
  void WatchAlso(std::function<std::vector<pollfd>()> watches) { Others = std::move(watches); }
  TQtPortWatch* Watch() const { return PortWatch.get(); }

  bool PeekMessage() override;
  void WaitMessage() override;
  void WaitMessageFor(std::chrono::milliseconds longest) override;
  bool QuitReceived(int& exitCode) const override;
  void PostQuitMessage(int exitCode) override;

  long Waits = 0;  // times the loop went to sleep

 private:
  struct TOtherWatch {
    int Fd = -1;
    short Events = 0;
    std::unique_ptr<QSocketNotifier> Read, Write;
  };
  void RearmOthers();
  std::unique_ptr<TQtPortWatch> PortWatch;
  std::function<std::vector<pollfd>()> Others;
  std::vector<TOtherWatch> OtherWatches;
  bool Quit = false;
  int QuitCode = 0;
};

}  // namespace tavlin
