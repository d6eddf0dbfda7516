#pragma once
// The ways a session ends without the menu: SIGTERM, SIGHUP and SIGINT, and the desktop's session
// manager telling the program to go (Qt delivers that as a quit event to the application). Each
// calls `end` on the Qt thread, from whatever loop runs at that moment, and then closes the modal
// dialogs, message boxes and menus that are open, as Cancel would, so the loops behind them return.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tavlin {

class TQtSessionEnd final : public QObject {
 public:
  // Catches the three signals from now on; one that arrives before a TQtSessionEnd exists waits for
  // it. Call early in main.
  static void CatchSignals();

  explicit TQtSessionEnd(std::function<void()> end);
  ~TQtSessionEnd() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a signal and the quit event do.
  void Ended();
  std::function<void()> End;
  std::unique_ptr<QSocketNotifier> Signals;
};

}  // namespace tavlin
