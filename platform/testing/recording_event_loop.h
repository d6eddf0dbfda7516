#pragma once
// A message queue for loop tests: a script of messages (each an action run when the message is
// dispatched), and a log of what the loop did: "Peek", "Dispatch", "Wait" ("Wait N ms" with a limit).
// WaitMessage takes the next scripted message; with the script used up it posts the quit message, so
// a test cannot hang.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/event_loop.h"

namespace tavlin {

class TRecordingEventLoop final : public IEventLoop {
 public:
  // Messages waiting now; each is dispatched by the next PeekMessage.
  std::deque<std::function<void()>> Waiting;
  // Messages that arrive only while the loop sleeps in WaitMessage, one per wait.
  std::deque<std::function<void()>> Arriving;
  std::vector<std::string> Log;

  bool PeekMessage() override {
    Log.push_back("Peek");
    if (Waiting.empty()) return false;
    auto message = std::move(Waiting.front());
    Waiting.pop_front();
    Log.push_back("Dispatch");
    if (message) message();
    return true;
  }
  void WaitMessage() override { Wait("Wait"); }
  void WaitMessageFor(std::chrono::milliseconds longest) override {
    Wait("Wait " + std::to_string(longest.count()) + " ms");
  }
  void Wait(std::string entry) {
    Log.push_back(std::move(entry));
    if (Arriving.empty()) {
      PostQuitMessage(0);
      return;
    }
    Waiting.push_back(std::move(Arriving.front()));
    Arriving.pop_front();
  }
  bool QuitReceived(int& exitCode) const override {
    if (Quit) exitCode = QuitCode;
    return Quit;
  }
  void PostQuitMessage(int exitCode) override {
    Log.push_back("PostQuitMessage");
    Quit = true;
    QuitCode = exitCode;
  }

  bool Quit = false;
  int QuitCode = 0;
};

}  // namespace tavlin
