// A paste of a megabyte on the real window, loop and port driver: the window on the Qt layer
// (offscreen), TTermiosComm on a pseudo-terminal whose far end a thread reads, as fast as it goes
// or paced like a fast serial line. Measured: how long the Paste command itself takes, how long
// the whole paste takes to reach the far end, and how late a 5 ms timer of the window's loop fires
// while it goes (the window answering). Budgets: the command within 50 ms, no timer late by
// more than 50 ms; the program exits with 1 when one is missed.
//   bench-paste [--bytes N] [--pace BYTES_PER_SECOND]
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/paste_text.h"
#include "app/term_app.h"
#include "core/bell.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/termios_comm.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_window_host.h"

namespace tavlin {
namespace {

class TNoBox final : public IMessageBox {
 public:
  int MessageBox(std::string_view, std::string_view, unsigned) override { return IDNO; }
};

struct TFigures {
  double CommandMs = 0, TotalMs = 0, MaxLateMs = 0, P99LateMs = 0, MedianLateMs = 0;
  std::size_t Ticks = 0, Bytes = 0;
  bool Whole = false;
};

TFigures Run(std::size_t textBytes, double pace) {
  std::string text;
  for (int i = 0; text.size() < textBytes; ++i)
    text += "第" + std::to_string(i) + "行 line of a paste ~ 中文\n";
  const std::size_t pasted = EncodePaste(text, true).Bytes.size();

  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("openpty");
    std::exit(2);
  }
  TPortMap ports;
  ports.Devices[0] = name;
  TTermiosOptions options;
  options.LockDir = "";  // a pty of its own: no lock files
  TTermiosComm comm(ports, options);
  TSystemClock clock;
  TNoBox box;
  TSilentBell bell;
  TTermSettings settings;
  TQtEventLoop loop;
  TQtWindowHost host(loop);
  TQtClipboard clipboard;
  TTermWindowDeps deps{host, comm, clock, box, bell, settings};
  deps.Clipboard = &clipboard;
  TTermApp app("Comm", deps, loop);
  app.InitInstance();
  loop.WatchPort(comm, [&app] {
    return app.MainWindow && !app.MainWindow->Destroyed() ? app.MainWindow->PortId() : NoPort;
  });
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  // The far end gets the modem's initial sequence first, then the paste.
  const std::size_t expected = pasted + (settings.ModemInit.empty() ? 0 : settings.ModemInit.size() + 1);

  // The far end: reads what arrives, at the pace given, and ends the loop when all has come.
  std::atomic<std::size_t> received{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    std::vector<char> buffer(4096);
    const auto start = std::chrono::steady_clock::now();
    while (!stop && received < expected) {
      if (pace > 0) {
        const auto due = start + std::chrono::duration<double>(static_cast<double>(received) / pace);
        std::this_thread::sleep_until(due);
      }
      const std::size_t want =
          pace > 0 ? std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(pace / 100) + 1)
                   : buffer.size();
      const ssize_t n = read(master, buffer.data(), want);
      if (n > 0) received += static_cast<std::size_t>(n);
    }
  });

  TFigures f;
  std::vector<double> late;
  QElapsedTimer sinceTick, total;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) late.push_back(std::max(0.0, sinceTick.nsecsElapsed() / 1e6 - 5));
    sinceTick.restart();
    if (received >= expected) loop.PostQuitMessage(0);
  });
  QTimer::singleShot(100, [&] {
    total.start();
    QElapsedTimer command;
    command.start();
    host.Deliver(WM_COMMAND, CM_PASTE);
    f.CommandMs = command.nsecsElapsed() / 1e6;
    tick.start(5);
  });
  app.Run();
  f.TotalMs = total.nsecsElapsed() / 1e6;
  stop = true;
  reader.join();
  f.Bytes = received - (expected - pasted);
  f.Whole = received == expected;
  std::sort(late.begin(), late.end());
  f.Ticks = late.size();
  if (!late.empty()) {
    f.MaxLateMs = late.back();
    f.P99LateMs = late[late.size() * 99 / 100];
    f.MedianLateMs = late[late.size() / 2];
  }
  close(master);
  close(slave);
  return f;
}

}  // namespace
}  // namespace tavlin

int main(int argc, char** argv) {
  std::size_t bytes = std::size_t{1} << 20;
  std::vector<double> paces = {0, 1e6, 115200.0 / 10 * 8};  // as fast as it goes, 1 MB/s, ~921600 baud
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--bytes") bytes = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--pace") paces = {std::strtod(argv[i + 1], nullptr)};
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench-paste-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);  // the window reads and saves its settings here
  bool ok = true;
  std::printf("paste of %zu bytes of UTF-8 text (Off HZ), the window's 5 ms timer while it goes\n", bytes);
  std::printf("%-14s %10s %10s %10s %10s %10s %10s %8s\n", "far end", "command", "total", "MB/s", "late max",
              "late p99", "late med", "ticks");
  for (double pace : paces) {
    const tavlin::TFigures f = tavlin::Run(bytes, pace);
    char label[32];
    if (pace > 0)
      std::snprintf(label, sizeof label, "%.0f B/s", pace);
    else
      std::snprintf(label, sizeof label, "unpaced");
    std::printf("%-14s %8.2fms %8.0fms %10.2f %8.2fms %8.2fms %8.2fms %8zu%s\n", label, f.CommandMs,
                f.TotalMs, f.Bytes / f.TotalMs / 1e3, f.MaxLateMs, f.P99LateMs, f.MedianLateMs, f.Ticks,
                f.Whole ? "" : "  (not all bytes arrived)");
    ok = ok && f.Whole && f.CommandMs <= 50 && f.MaxLateMs <= 50;
  }
  std::printf("budgets (command <= 50 ms, late <= 50 ms, every byte): %s\n", ok ? "met" : "MISSED");
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
