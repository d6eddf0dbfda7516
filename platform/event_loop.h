#pragma once
// The message queue as the application's loop uses it. PeekMessage dispatches what is waiting
// without blocking; WaitMessage sleeps until a window event arrives or the open port's descriptor
// is ready, and dispatches that. Neither spins.
#include <chrono>

namespace tavlin {

class IEventLoop {
 public:
  virtual ~IEventLoop() = default;
  // Dispatches the waiting messages; false when none was waiting.
  virtual bool PeekMessage() = 0;
  virtual void WaitMessage() = 0;
  // As WaitMessage, but back after `longest` at the latest when nothing arrives.
  virtual void WaitMessageFor(std::chrono::milliseconds longest) = 0;
  // True once the quit message has been taken; exitCode is its wParam.
  virtual bool QuitReceived(int& exitCode) const = 0;
  virtual void PostQuitMessage(int exitCode) = 0;
};

}  // namespace tavlin
