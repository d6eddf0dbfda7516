// The program's options.
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace tavlin::testing {
namespace {

// A case that names an error must fail with it; any other must parse without one. True when the
// case was an error case, so the rest of its checks do not apply.
bool FailedAsExpected(const TCommandLine& line, const std::string& error) {
  // The empty case needs its own branch: find("") returns 0 on any text, so the search below would
  // pass even for a line that failed to parse.
  if (error.empty()) {
    EXPECT_EQ(line.Error, "");
    return false;
  }
  // A substring is enough, so a case may give just the telling part of a message. The whole
  // message is streamed because a failed comparison with npos would print bare numbers.
  EXPECT_NE(line.Error.find(error), std::string::npos) << line.Error;
  return true;
}

// The table runs each argument list through ParseCommandLine alone. COM5 and an empty path are
// refused at this stage, before a port map exists.
TEST(CommandLine, OptionsAndTheirErrors) {
  struct Case {
    std::vector<std::string> args;
    bool demo, help, version;
    // Device values are expected exactly as typed, so "com4=/dev/ttyUSB0" keeps its lower case.
    // Both spellings, "--device X" and "--device=X", add to the same list in order.
    std::vector<std::string> devices;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, false, false, false, {}, ""},
      {{"--demo"}, true, false, false, {}, ""},
      {{"--help"}, false, true, false, {}, ""},
      {{"-h"}, false, true, false, {}, ""},
      {{"--version"}, false, false, true, {}, ""},
      {{"--device", "COM2=/dev/pts/7", "--device=com4=/dev/ttyUSB0"},
       false,
       false,
       false,
       {"COM2=/dev/pts/7", "com4=/dev/ttyUSB0"},
       ""},
      {{"--device"}, false, false, false, {}, "--device needs a value"},
      {{"--device", "COM5=/dev/x"}, false, false, false, {}, "bad --device value 'COM5=/dev/x'"},
      {{"--device", "COM1="}, false, false, false, {}, "bad --device value"},
      {{"--frobnicate"}, false, false, false, {}, "unknown option '--frobnicate'"},
  };
  for (const auto& c : cases) {
    // The trace adds the arguments to a failure message, as the checks in the loop would not
    // otherwise tell which case they belong to.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TCommandLine line = ParseCommandLine(c.args);
    // Error cases stop here, so the false flags and empty device lists in their rows are fillers
    // and say nothing about what a failed parse leaves in the line.
    if (FailedAsExpected(line, c.error)) continue;
    EXPECT_EQ(line.Demo, c.demo);
    EXPECT_EQ(line.Help, c.help);
    EXPECT_EQ(line.Version, c.version);
    EXPECT_EQ(line.Devices, c.devices);
  }
}

TEST(CommandLine, TheTerminalOfThePortInUseForThisRun) {
  struct Case {
    std::vector<std::string> args;
    // A digit character, not a number. Error cases hold 0, which is never turned into an index
    // because the loop goes on to the next case first.
    char port;  // the port in use
    TPortTerminal want;
    std::string error;
  };
  // A default-built terminal, which is both the result when no option is given and what the ports
  // not in use must keep.
  const TPortTerminal none{};
  const std::vector<Case> cases = {
      {{}, '2', none, ""},
      {{"--encoding", "gbk"}, '2', {THostEncoding::Gbk, TEmulation::Tavlin, {}, false}, ""},
      {{"--encoding=Big5", "--emulation=ansi", "--size", "132x43"},
       '2',
       {THostEncoding::Big5, TEmulation::Ansi, {132, 43}, false},
       ""},
      // The port of the first --device is the one in use; its ENCODING, then --emulation over it.
      {{"--device", "COM3=/dev/pts/7,,,utf-8", "--emulation", "ANSI"},
       '3',
       {THostEncoding::Utf8, TEmulation::Ansi, {}, false},
       ""},
      {{"--device", "COM3=/dev/pts/7,,,utf-8", "--encoding", "gb18030"},
       '3',
       {THostEncoding::Gb18030, TEmulation::Tavlin, {}, false},
       ""},
      {{"--encoding", "shift_jis"}, 0, none, "--encoding: unknown encoding \"shift_jis\": use gb2312, gbk"},
      {{"--encoding"}, 0, none, "--encoding needs a name"},
      {{"--encoding="}, 0, none, "unknown encoding \"\""},
      {{"--emulation", "vt52"}, 0, none, "bad --emulation value 'vt52': tavlin or ansi"},
      {{"--emulation"}, 0, none, "--emulation needs tavlin or ansi"},
      {{"--size", "80x"}, 0, none, "bad --size value '80x': COLSxROWS"},
      {{"--size", "0x24"}, 0, none, "bad --size value"},
      {{"--size"}, 0, none, "--size needs COLSxROWS"},
      {{"--device", "COM1=/dev/pts/7,115200,none,klingon"}, 0, none, "unknown encoding \"klingon\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TCommandLine line = ParseCommandLine(c.args);
    if (FailedAsExpected(line, c.error)) continue;
    TPortMap map;
    // The devices go into the map first, since a device may carry its own encoding and the options
    // must win over it: with "COM3=/dev/pts/7,,,utf-8" and "--encoding gb18030", Com3 ends with
    // Gb18030.
    ApplyDevices(line, map);
    // RunPort gives 0 when the command line chose no port. '2' then stands for the saved port, so
    // "--encoding gbk" alone changes Com2.
    ApplyTerminalOptions(line, map, RunPort(line) ? RunPort(line) : '2');
    // The map counts from zero and ports from one: '3' - '1' is 2, the third entry.
    const std::size_t in = static_cast<std::size_t>(c.port - '1');
    EXPECT_EQ(map.Terminals[in], c.want);
    // The options must reach one port only, so the other three are compared with the default. The
    // message prints the port number, as + binds tighter than <<.
    for (std::size_t other = 0; other < 4; ++other)
      if (other != in) EXPECT_EQ(map.Terminals[other], none) << "Com" << other + 1;
  }
  EXPECT_NE(UsageText().find("--device COMn=PATH[,SPEED[,FLOW[,ENCODING]]]"), std::string::npos);
  for (const char* option : {"--encoding NAME", "--emulation tavlin|ansi", "--size COLSxROWS"})
    EXPECT_NE(UsageText().find(option), std::string::npos) << option;
}

TEST(CommandLine, CaptureAndHistory) {
  struct Case {
    std::vector<std::string> args;
    // No value means that --capture was not given. That differs from an empty file name, which is
    // an error of its own.
    std::optional<std::string> capture;
    // 10000 is expected when the option is absent. 0 is a valid choice, and in error rows it is
    // just a filler.
    size_t history;
    std::string error;
  };
  // The bounds are tried on both sides: 0 and 1000000 pass, -1 and 1000001 fail. The twenty-digit
  // number is larger than a 64-bit integer can hold, so it must be refused and not wrap round to
  // some accepted value.
  const std::vector<Case> cases = {
      {{}, std::nullopt, 10000, ""},
      {{"--capture", "s.cap"}, "s.cap", 10000, ""},
      {{"--capture=/tmp/a b.cap", "--history", "0"}, "/tmp/a b.cap", 0, ""},
      {{"--history=1000000"}, std::nullopt, 1000000, ""},
      {{"--capture"}, std::nullopt, 0, "--capture needs a file"},
      {{"--capture="}, std::nullopt, 0, "--capture needs a file"},
      {{"--history"}, std::nullopt, 0, "--history needs a number"},
      {{"--history", "1000001"}, std::nullopt, 0, "bad --history value '1000001'"},
      {{"--history", "-1"}, std::nullopt, 0, "bad --history value '-1'"},
      {{"--history", "ten"}, std::nullopt, 0, "bad --history value 'ten'"},
      {{"--history="}, std::nullopt, 0, "bad --history value ''"},
      {{"--history", "99999999999999999999"}, std::nullopt, 0, "bad --history value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TCommandLine line = ParseCommandLine(c.args);
    if (FailedAsExpected(line, c.error)) continue;
    EXPECT_EQ(line.CaptureFile, c.capture);
    EXPECT_EQ(line.HistoryLines, c.history);
  }
  EXPECT_NE(UsageText().find("--capture FILE"), std::string::npos);
  EXPECT_NE(UsageText().find("--history LINES"), std::string::npos);
}

// For the same port the later --device wins: Com1 gets /dev/a and then /dev/c. Com2 is not named,
// so it keeps the path a new TPortMap starts with.
TEST(CommandLine, DevicesOverrideThePortMapInOrder) {
  TPortMap map;
  ApplyDevices(
      ParseCommandLine({"--device", "COM1=/dev/a", "--device", "COM3=/dev/b", "--device", "COM1=/dev/c"}),
      map);
  EXPECT_EQ(map.Devices[0], "/dev/c");
  EXPECT_EQ(map.Devices[1], "/dev/ttyS1");
  EXPECT_EQ(map.Devices[2], "/dev/b");
  EXPECT_NE(UsageText().find("--device COMn=PATH"), std::string::npos);
}

// --demo and --device choose the port of this run over the one the settings save, and a port that
// --device chose in place of the saved one is told.
TEST(CommandLine, TheRunsPortAndWhatIsTold) {
  struct TCase {
    std::vector<std::string> Args;
    // The port digit from the settings. It need not be one of the four ports: with '7' the notice
    // says "its port of Tavlin.ini" in place of a Com name.
    char Saved;
    // 0 means that the command line leaves the choice to the settings. Otherwise the first
    // --device decides, so com3 before COM1 gives '3', but --demo gives '1' even next to a
    // --device for Com2.
    char Port;
    // Empty when there is nothing to tell: no port chosen, the chosen port is the saved one, or
    // --demo made the choice.
    std::string Notice;
  } cases[] = {
      {{}, '2', 0, ""},
      {{"--history", "5"}, '2', 0, ""},
      {{"--demo"}, '2', '1', ""},
      {{"--device", "COM1=/dev/pts/7,115200,rtscts"},
       '2',
       '1',
       "Com1 /dev/pts/7 is the port for this run (--device), not Com2 of Tavlin.ini, which stays as it is"},
      {{"--device", "COM1=/dev/pts/7"}, '1', '1', ""},
      {{"--device=com3=/dev/ttyUSB0", "--device", "COM1=/dev/a"},
       '1',
       '3',
       "Com3 /dev/ttyUSB0 is the port for this run (--device), not Com1 of Tavlin.ini, which stays as it is"},
      {{"--device", "COM2=/dev/b"},
       '7',
       '2',
       "Com2 /dev/b is the port for this run (--device), not its port of Tavlin.ini, which stays as it is"},
      {{"--device", "COM2=/dev/b", "--demo"}, '2', '1', ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const TCommandLine line = ParseCommandLine(c.Args);
    // An assertion, not an expectation, because the port and notice of a line that did not parse
    // would mean nothing. It ends the whole test, not just this case.
    ASSERT_EQ(line.Error, "");
    TPortMap map;
    // The map gets its devices before the notice is asked for. The expected notice has the bare
    // path, so "/dev/pts/7,115200,rtscts" shows as /dev/pts/7.
    ApplyDevices(line, map);
    EXPECT_EQ(RunPort(line), c.Port);
    EXPECT_EQ(RunPortNotice(line, map, c.Saved), c.Notice);
  }
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// What `tavlin TARGET [SPEED]` reaches: Com1 for the run, by path, line kind, directory or /dev name.
TEST(CommandLine, ATargetIsComOneForTheRun) {
  const std::vector<TDirectoryEntry> directory = {
      {"Shuimu", "bbs.example.org:2323", "gbk", "ansi", 0, 0},
      {"Board", "telnet://[::1]", "", "", 0, 0},
      {"Office modem", "9,5551234", "", "", 0, 0},
  };
  struct TCase {
    std::vector<std::string> Args;
    // The target goes in front of the --device values even when typed after them, which makes Com1
    // the port in use, as the first device decides that. A speed is joined on with a comma:
    // "/dev/ttyUSB0" and "115200" give "COM1=/dev/ttyUSB0,115200".
    std::vector<std::string> Devices;  // after the target is resolved
    std::string Error;                 // from parsing or resolving
  } cases[] = {
      {{"/dev/ttyUSB0"}, {"COM1=/dev/ttyUSB0"}, ""},
      {{"/dev/ttyUSB0", "115200"}, {"COM1=/dev/ttyUSB0,115200"}, ""},
      {{"null"}, {"COM1=/dev/null"}, ""},
      {{"telnet://bbs.example.org"}, {"COM1=telnet://bbs.example.org"}, ""},
      {{"--device", "COM2=/dev/b", "tcp://host:7"}, {"COM1=tcp://host:7", "COM2=/dev/b"}, ""},
      {{"exec:ssh -p 2, x bbs"}, {"COM1=exec:ssh -p 2, x bbs"}, ""},
      {{"modem://"}, {"COM1=modem://"}, ""},
      {{"shuimu"}, {"COM1=telnet://bbs.example.org:2323"}, ""},
      {{"Board", "9600"}, {"COM1=telnet://[::1],9600"}, ""},
      {{"Office modem"}, {}, "the directory entry Office modem is a phone number"},
      {{"nowhere"}, {}, "'nowhere' is no device, telnet://, tcp://, exec: or modem:// line, nor an entry"},
      {{"/dev/ttyUSB0", "fast"}, {}, "'fast' is not a line speed"},
      {{"/dev/a", "9600", "x"}, {}, "one TARGET and its SPEED at most"},
      {{"--demo", "/dev/a"}, {}, "--demo and /dev/a both name Com1"},
      {{"--device", "COM1=/dev/b", "/dev/a"}, {}, "--device COM1=/dev/b and /dev/a both name Com1"},
      {{"telnet://host:99999"}, {}, "not a port from 1 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    TCommandLine line = ParseCommandLine(c.Args);
    std::string why;
    // ResolveTarget rewrites the line, so it runs only on one that parsed. Its reason is stored as
    // the line's error, letting one check cover failures of both stages.
    if (line.Error.empty() && !ResolveTarget(line, directory, why)) line.Error = why;
    if (FailedAsExpected(line, c.Error)) continue;
    EXPECT_EQ(line.Devices, c.Devices);
    EXPECT_EQ(RunPort(line), '1');
  }
  EXPECT_TRUE(ParseCommandLine({"--list-ports"}).ListPorts);
}

// Each setting is decided separately: "Shuimu" with --encoding and --size still takes its ANSI
// emulation from the entry. An entry's unknown encoding is an error only while it is needed, so
// "Odd" works once --encoding gbk replaces it.
TEST(CommandLine, ADirectoryEntrysTerminalIsTheRunsUnlessTheCommandLineSaysOtherwise) {
  // An empty encoding or emulation, or a size of 0 by 0, leaves the default: "PTT" gets Big5 with
  // the Tavlin emulation and no size.
  const std::vector<TDirectoryEntry> directory = {
      {"Shuimu", "bbs.example.org", "gbk", "ansi", 100, 30},
      {"PTT", "ptt.example.org", "big5", "", 0, 0},
      {"Odd", "odd.example.org", "ebcdic", "", 0, 0},
      {"Odder", "odd.example.org", "", "vt52", 0, 0},
  };
  struct TCase {
    std::vector<std::string> Args;
    TPortTerminal Com1;
    std::string Error;
  } cases[] = {
      {{"Shuimu"}, {THostEncoding::Gbk, TEmulation::Ansi, {100, 30}, false}, ""},
      {{"PTT"}, {THostEncoding::Big5, TEmulation::Tavlin, {}, false}, ""},
      {{"Shuimu", "--encoding", "utf-8", "--size", "80x24"},
       {THostEncoding::Utf8, TEmulation::Ansi, {80, 24}, false},
       ""},
      {{"PTT", "--emulation", "ansi"}, {THostEncoding::Big5, TEmulation::Ansi, {}, false}, ""},
      {{"Odd"}, {}, "the directory entry Odd: unknown encoding \"ebcdic\""},
      {{"Odd", "--encoding", "gbk"}, {THostEncoding::Gbk, TEmulation::Tavlin, {}, false}, ""},
      {{"Odder"}, {}, "the directory entry Odder: emulation \"vt52\" is not tavlin or ansi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    TCommandLine line = ParseCommandLine(c.Args);
    std::string why;
    if (line.Error.empty() && !ResolveTarget(line, directory, why)) line.Error = why;
    if (FailedAsExpected(line, c.Error)) continue;
    TPortMap map;
    ApplyDevices(line, map);
    // No fallback port is needed here, unlike in the test without targets: each case names a
    // target, and a resolved target makes RunPort give '1'.
    ApplyTerminalOptions(line, map, RunPort(line));
    EXPECT_EQ(map.Terminals[0], c.Com1);
  }
}

}  // namespace
}  // namespace tavlin::testing
