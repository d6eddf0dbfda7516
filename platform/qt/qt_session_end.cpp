#include "platform/qt/qt_session_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <cerrno>
#include <csignal>

namespace tavlin {
namespace {

// The handler only writes a byte; the Qt thread reads it through a notifier.
int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(SignalPipe[1], &byte, 1);
  errno = saved;
}

// Whatever runs its own loop is closed as Cancel: dialogs are rejected, message boxes take their
// escape button, menus go away. A widget that will not close ends the round.
void CloseModalWindows() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    if (QApplication::activePopupWidget() == popup) break;
  }
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    if (QApplication::activeModalWidget() == modal) break;
  }
}

}  // namespace

void TQtSessionEnd::CatchSignals() {
  if (SignalPipe[0] < 0 && ::pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &action, nullptr);
}

TQtSessionEnd::TQtSessionEnd(std::function<void()> end) : End(std::move(end)) {
  if (SignalPipe[0] >= 0) {
    Signals = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(Signals.get(), &QSocketNotifier::activated, this, [this] {
      char bytes[64];
      while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
      }
      Ended();
    });
  }
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TQtSessionEnd::~TQtSessionEnd() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TQtSessionEnd::Ended() {
  if (End) End();
  CloseModalWindows();
}

bool TQtSessionEnd::eventFilter(QObject* watched, QEvent* event) {
  // The session manager's "die" comes as a quit event; the window's close takes its place.
  if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
    Ended();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tavlin
