// The program: options, the Qt application, the real port driver and clock, and the terminal's
// application object with its window on the Qt layer.
#include <sys/prctl.h>
#include <QApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/session.h"
#include "app/term_app.h"
#include "app/transfer_feature.h"
#include "core/ascii.h"
#include "platform/append_file.h"
#include "platform/line_address.h"
#include "platform/posix/line_comm.h"
#include "platform/posix/private_file.h"
#include "platform/posix/serial_ports.h"
#include "platform/posix/settings_folder.h"
#include "platform/posix/stream_comm.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/termios_comm.h"
#include "platform/posix/transfer/download_folder.h"
#include "platform/posix/transfer/line_transfers.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_history_view.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_session_end.h"
#include "platform/qt/qt_status_line.h"
#include "platform/qt/qt_window_host.h"
#include "settings/ports_section.h"
#include "settings/term_settings.h"

namespace {

// The demo host on a pseudo-terminal: tavlin-hostsim from this program's folder. It prints the
// device's path on its first line of output.
class TDemoHost {
 public:
  ~TDemoHost() {
    if (Process.state() == QProcess::NotRunning) return;
    Process.terminate();
    if (!Process.waitForFinished(2000)) {
      Process.kill();
      Process.waitForFinished(1000);
    }
  }
  std::string Start(std::string& error) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tavlin-hostsim");
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The host goes when the terminal goes, also when the terminal is killed.
    Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Process.start(program, {});
    if (!Process.waitForStarted(5000)) {
      error = "cannot start " + program.toStdString() + ": " + Process.errorString().toStdString();
      return {};
    }
    while (!Process.canReadLine()) {
      if (!Process.waitForReadyRead(5000)) {
        error = program.toStdString() + " told no device";
        return {};
      }
    }
    return QString::fromLocal8Bit(Process.readLine()).trimmed().toStdString();
  }

 private:
  QProcess Process;
};

// Qt ends the program with exit() when the desktop goes away under it (the X server ended with the
// session): the settings are saved and the port closed then too, and the program ends with 0, as
// after Quit with No.
tavlin::TTermApp* LiveApp = nullptr;

void EndWithTheDesktop() {
  tavlin::TTermApp* app = std::exchange(LiveApp, nullptr);
  if (!app || !app->MainWindow || app->MainWindow->Destroyed()) return;
  app->MainWindow->SaveAndCloseForExit();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavlin;
  std::vector<std::string> args(argv + 1, argv + argc);
  TCommandLine line = ParseCommandLine(args);
  if (!line.Error.empty()) {
    std::fprintf(stderr, "tavlin: %s\nTry 'tavlin --help'.\n", line.Error.c_str());
    return 2;
  }
  if (line.Help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (line.Version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  if (line.ListPorts) {
    std::fputs(FormatSerialPorts(ListSerialPorts()).c_str(), stdout);
    return 0;
  }
  // A capture named on the command line is opened first, from the folder the program is started in.
  std::unique_ptr<IAppendFile> startCapture;
  if (line.CaptureFile) {
    std::string why;
    startCapture = OpenAppendFile(*line.CaptureFile, why);
    if (!startCapture) {
      std::fprintf(stderr, "tavlin: --capture %s: %s\n", line.CaptureFile->c_str(), why.c_str());
      return 1;
    }
  }
  // Before anything else, so the settings file is the one in the current folder at start.
  if (line.SettingsDir) {
    std::string error;
    if (!EnterSettingsFolder(*line.SettingsDir, error)) {
      std::fprintf(stderr, "tavlin: %s\n", error.c_str());
      return 1;
    }
  }

  // A signal that ends the session from here on closes the window as Quit with No, once it is there.
  TQtSessionEnd::CatchSignals();

  // Qt would abort without a desktop; say so plainly instead.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "tavlin: no desktop to show the window on (DISPLAY is not set)\n");
    return 1;
  }
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Comm"));
  QGuiApplication::setDesktopFileName(QStringLiteral(TAVLIN_APP_ID));  // the desktop entry's name

  // The settings file is read once: its ports now, the window's settings from the same reading.
  const TProfileText iniFile = ReadPrivateProfile(CurrentIniPath());
  std::vector<std::string> portProblems;
  TPortMap ports = LoadPortMap(iniFile, portProblems);
  const std::vector<TDirectoryEntry> directory = LoadDirectory(iniFile, portProblems);
  const TTransferKeys transferKeys = ReadTransferKeys(iniFile, portProblems);
  for (const std::string& problem : portProblems) std::fprintf(stderr, "tavlin: %s\n", problem.c_str());
  if (std::string why; !ResolveTarget(line, directory, why)) {
    std::fprintf(stderr, "tavlin: %s\nTry 'tavlin --help'.\n", why.c_str());
    return 2;
  }
  ApplyDevices(line, ports);
  TDemoHost demo;
  if (line.Demo) {
    std::string error;
    const std::string device = demo.Start(error);
    if (device.empty()) {
      std::fprintf(stderr, "tavlin: --demo: %s\n", error.c_str());
      return 1;
    }
    ports.Devices[0] = device;
  }

  // Each port to the driver of its kind of line. A program to run as a line is the user's choice
  // only when it came from the command line or from a settings file nobody else can write.
  TStreamOptions streamOptions;
  const std::string notPrivate = WhyNotPrivate(iniFile.Path);
  for (std::size_t i = 0; i < ports.Devices.size(); ++i) {
    if (!RunsAProgram(ports.Devices[i])) continue;
    bool fromCommandLine = false;
    for (const std::string& d : line.Devices)
      fromCommandLine = fromCommandLine || d[3] == static_cast<char>('1' + i);
    // A directory entry named on the command line is the file's command, not the user's.
    if (i == 0 && line.TargetFromDirectory) fromCommandLine = false;
    streamOptions.MayRunProgram[i] = fromCommandLine || notPrivate.empty();
    if (!streamOptions.MayRunProgram[i])
      std::fprintf(stderr, "tavlin: Com%zu=%s is not run: %s\n", i + 1, ports.Devices[i].c_str(),
                   notPrivate.c_str());
  }
  // The directory as the file has it now: the Directory dialog may have changed it since the start.
  streamOptions.LookUpEntry = [path = iniFile.Path](std::string_view number) -> std::optional<std::string> {
    std::vector<std::string> problems;  // told at start
    const std::vector<TDirectoryEntry> directory = LoadDirectory(ReadPrivateProfile(path), problems);
    // The modem hands the number over in upper case and without blanks.
    auto squeeze = [](std::string_view text) {
      std::string out;
      for (char c : text)
        if (c != ' ' && c != '\t') out += AsciiUpper(c);
      return out;
    };
    for (const TDirectoryEntry& entry : directory)
      if (squeeze(entry.Name) == squeeze(number)) return entry.Address;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < ports.Devices.size(); ++i) {
    streamOptions.Reconnect[i] = std::chrono::seconds(ports.ReconnectSeconds[i]);
    streamOptions.KeepAlive[i] = std::chrono::seconds(ports.KeepAliveSeconds[i]);
  }
  TTermiosComm devices(ports);
  TStreamComm streams(ports, streamOptions);
  TLineComm comm(devices, streams);
  TSystemClock clock;
  TQtMessageBox box;
  TQtBell bell;
  TTermSettings settings;
  TQtEventLoop loop;
  TQtWindowHost host(loop);
  TQtStatusLine statusLine;
  TQtClipboard clipboard;
  host.SetStatusBar(statusLine.Bar());
  TQtDialogHost dialogs(nullptr, box);
  auto warn = [](const std::string& text) { std::fprintf(stderr, "tavlin: %s\n", text.c_str()); };
  TTermWindowDeps deps{host,     comm,  clock,       box,  bell,     settings,
                       &dialogs, &loop, &statusLine, warn, &iniFile, &clipboard};
  deps.HistoryLines = line.HistoryLines;
  deps.Ports = &ports;
  deps.UseLine = [&streams, &ports](int index, const std::string& device, bool mayRunProgram) {
    if (!streams.SetDevice(index, device, mayRunProgram)) return false;
    ports.Devices[static_cast<std::size_t>(index)] = device;
    return true;
  };
  deps.WhyNotPrivate = [](const std::string& path) { return WhyNotPrivate(path); };
  // Files received land in the download folder, made when a receive first needs it.
  const std::filesystem::path settingsFolder = std::filesystem::absolute(CurrentIniPath()).parent_path();
  TLineTransfers transfers(
      {ChooseDownloadFolder(DownloadFolderSources(transferKeys.DownloadFolder, settingsFolder)),
       transferKeys.AutomaticReceive, false});
  deps.Transfers = &transfers;
  deps.MakeHistoryView = [&host](IHistoryClient& client) -> std::unique_ptr<IHistoryView> {
    return std::make_unique<TQtHistoryView>(client, host.FrameWindow());
  };
  deps.MakeHexView = [&host](IHistoryClient& client) -> std::unique_ptr<IHistoryView> {
    auto view = std::make_unique<TQtHistoryView>(client, host.FrameWindow());
    if (view->Window()) view->Window()->setWindowTitle(QStringLiteral("Tavlin Hex View"));
    return view;
  };
  TTermApp app("Comm", deps, loop);
  // The demo's host, or the first --device, is the port for this run only; the settings file keeps
  // the user's own port.
  app.ForcedCommPort = RunPort(line);
  // The settings file read once, above: the window takes the record the application loads from it.
  app.LoadSettingsOnce();
  ApplyTerminalOptions(line, ports, RunPort(line) ? RunPort(line) : settings.CommPort);
  // The lines were made before the command line's terminal options were applied: a program run as
  // a line starts with the TERM and size of the terminal its port gets.
  for (int i = 0; i < 4; ++i)
    if (const TPortTerminal use = TerminalInUse(ports.Terminals[static_cast<std::size_t>(i)]);
        use.Emulation != TEmulation::Tavlin)
      streams.SetTerminal(i, TerminalTypeName(use.Emulation), use.Size.Cols, use.Size.Rows);
  if (const std::string notice = RunPortNotice(line, ports, settings.CommPort); !notice.empty())
    std::fprintf(stderr, "tavlin: %s\n", notice.c_str());
  app.InitInstance();
  if (startCapture && app.MainWindow && !app.MainWindow->Destroyed())
    app.MainWindow->StartCapture(std::move(startCapture), *line.CaptureFile, line.CaptureTimestamps);
  TQtSessionEnd sessionEnd([&app] { app.EndSession(); });
  LiveApp = &app;
  std::atexit(EndWithTheDesktop);
  dialogs.SetOwner(host.FrameWindow());
  loop.WatchPort(comm, [&app] {
    return app.MainWindow && !app.MainWindow->Destroyed() ? app.MainWindow->PortId() : NoPort;
  });
  loop.WatchAlso([&app] {
    return app.MainWindow && !app.MainWindow->Destroyed() ? app.MainWindow->LoopWatches()
                                                          : std::vector<pollfd>{};
  });
  const int code = app.Run();
  LiveApp = nullptr;
  // The watch asks the window for its port; it goes before the window does.
  loop.StopWatching();
  return code;
}
