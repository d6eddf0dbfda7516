#include "platform/qt/qt_event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace tavlin {

TQtPortWatch::TQtPortWatch(ICommDriver& comm, std::function<int()> portId)
    : Comm(comm), PortId(std::move(portId)) {
  // Checked again each time Qt is about to sleep, in this loop and in every modal one.
  if (auto* d = QAbstractEventDispatcher::instance())
    AboutToBlock = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] { Rearm(); });
  Rearm();
}

TQtPortWatch::~TQtPortWatch() { QObject::disconnect(AboutToBlock); }

void TQtPortWatch::Rearm() {
  const int id = PortId();
  const int fd = id >= 0 ? Comm.Descriptor(id) : -1;
  if (fd != Fd || id != Id) {
    // Let go of the old notifiers later: this may run inside one of their own signals.
    for (auto* n : {&Read, &Write})
      if (*n) {
        (*n)->setEnabled(false);
        n->release()->deleteLater();
      }
    Fd = fd;
    Id = id;
    if (Fd >= 0) {
      Read = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
      QObject::connect(Read.get(), &QSocketNotifier::activated, [this] {
        ++ReadWakeups;
        Comm.PumpReceive(Id);
        Rearm();
      });
      Write = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Write);
      Write->setEnabled(false);
      QObject::connect(Write.get(), &QSocketNotifier::activated, [this] {
        ++WriteWakeups;
        Comm.PumpTransmit(Id);
        Rearm();
      });
    }
  }
  // While the receive queue is full the device is not read: its bytes wait in the kernel, and the
  // sender with them, until the poll has taken some.
  if (Read) {
    const bool wants = Comm.WantsRead(Id);
    if (Read->isEnabled() != wants) Read->setEnabled(wants);
  }
  if (Write) {
    const bool wants = Comm.WantsWrite(Id);
    if (Write->isEnabled() != wants) Write->setEnabled(wants);
  }
}

TQtEventLoop::TQtEventLoop() = default;
TQtEventLoop::~TQtEventLoop() = default;

void TQtEventLoop::WatchPort(ICommDriver& comm, std::function<int()> portId) {
  PortWatch = std::make_unique<TQtPortWatch>(comm, std::move(portId));
}

void TQtEventLoop::RearmOthers() {
  const std::vector<pollfd> wanted = Others ? Others() : std::vector<pollfd>{};
  bool same = wanted.size() == OtherWatches.size();
  for (std::size_t i = 0; same && i < wanted.size(); ++i)
    same = wanted[i].fd == OtherWatches[i].Fd && wanted[i].events == OtherWatches[i].Events;
  if (!same) {
    // Made anew: a descriptor closed since may already be another one's.
    OtherWatches.clear();
    for (const pollfd& p : wanted) {
      TOtherWatch watch{p.fd, p.events, nullptr, nullptr};
      const auto make = [](int fd, QSocketNotifier::Type type) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, type);
        QSocketNotifier* raw = notifier.get();
        // Once is enough to wake the loop, whose poll then takes what is ready.
        QObject::connect(raw, &QSocketNotifier::activated, [raw] { raw->setEnabled(false); });
        return notifier;
      };
      if (p.events & (POLLIN | POLLPRI)) watch.Read = make(p.fd, QSocketNotifier::Read);
      if (p.events & POLLOUT) watch.Write = make(p.fd, QSocketNotifier::Write);
      OtherWatches.push_back(std::move(watch));
    }
    return;
  }
  for (TOtherWatch& watch : OtherWatches)
    for (auto* n : {&watch.Read, &watch.Write})
      if (*n && !(*n)->isEnabled()) (*n)->setEnabled(true);
}

bool TQtEventLoop::PeekMessage() {
  if (PortWatch) PortWatch->Rearm();
  RearmOthers();
  auto* d = QAbstractEventDispatcher::instance();
  return d && d->processEvents(QEventLoop::AllEvents);
}

void TQtEventLoop::WaitMessage() {
  if (PortWatch) PortWatch->Rearm();
  RearmOthers();
  ++Waits;
  if (auto* d = QAbstractEventDispatcher::instance())
    d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TQtEventLoop::WaitMessageFor(std::chrono::milliseconds longest) {
  // A timer of its own wakes the dispatcher when nothing else does.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(longest);
  WaitMessage();
}

bool TQtEventLoop::QuitReceived(int& exitCode) const {
  if (Quit) exitCode = QuitCode;
  return Quit;
}

void TQtEventLoop::PostQuitMessage(int exitCode) {
  Quit = true;
  QuitCode = exitCode;
  // Wakes a loop that sleeps, so it sees the quit at once.
  if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

}  // namespace tavlin
