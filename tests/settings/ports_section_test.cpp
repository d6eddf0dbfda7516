/*
 * Checks how the four COM ports get their device, line and terminal settings, from the [Ports]
 * section of a file and from the text of a device option. File tests write a small ini into their
 * own temporary folder, load it into a TPortMap and compare the arrays, whose index is the port
 * number less one. Keys that cannot be used must leave the default in place and add one sentence
 * to the problem list. Option tests change a map directly, and a refused option has to leave it as
 * it was. Where saving matters, the file is saved and then loaded or read again, to show that the
 * section outlives it.
 */
#include "settings/ports_section.h"

#include <gtest/gtest.h>

#include "settings/term_settings.h"
#include "tests/support/files.h"

namespace tavlin {
namespace {

using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

// For files that should load without complaint: any problem sentence fails the calling test. Tests
// of bad keys call LoadPortMap themselves to look at the sentences. EXPECT is used because a gtest
// ASSERT cannot return from a function that gives back a value.
TPortMap Load(const std::string& path) {
  std::vector<std::string> problems;
  TPortMap map = LoadPortMap(path, problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  return map;
}

TEST(PortMap, DefaultsWithoutFileOrSection) {
  TTempDir dir;
  const TPortMap expected;
  EXPECT_EQ(Load(dir.File("none.ini")).Devices, expected.Devices);
  WriteFile(dir.File("Tavlin.ini"), "[Terminal Setting]\nComm Port=2\n");
  const TPortMap map = Load(dir.File("Tavlin.ini"));
  EXPECT_EQ(map.Devices, expected.Devices);
  // Speed 0 and an empty flow both mean that the file named none. Comm Port=2 belongs to another
  // section and changes nothing here.
  EXPECT_EQ(map.Speeds, (std::array<uint32_t, 4>{}));
  for (const auto& flow : map.Flows) EXPECT_FALSE(flow);
  EXPECT_EQ(expected.Devices[0], "/dev/ttyS0");
  EXPECT_EQ(expected.Devices[3], "/dev/ttyS3");
}

TEST(PortMap, SectionNamesDevicesAndSurvivesSave) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // 318 characters in all, so a fixed buffer of 256 anywhere on the way through load, save and
  // load again would cut the path and show.
  const std::string longPath = "/dev/serial/by-id/" + std::string(300, 'u');
  WriteFile(path, "[ports]\ncom2 = /dev/ttyUSB0\nCOM4=" + longPath + "\n");
  TPortMap map = Load(path);
  EXPECT_EQ(map.Devices[0], "/dev/ttyS0");
  EXPECT_EQ(map.Devices[1], "/dev/ttyUSB0");
  EXPECT_EQ(map.Devices[2], "/dev/ttyS2");
  EXPECT_EQ(map.Devices[3], longPath);

  TTermSettings s;
  SaveSettings(s, path);
  EXPECT_EQ(Load(path).Devices, map.Devices);
  // rfind with position 0 is a starts-with test: the save may add its own sections further down,
  // but these lines keep their bytes, lower case and blanks around the equals sign included.
  EXPECT_EQ(ReadFile(path).rfind("[ports]\ncom2 = /dev/ttyUSB0\n", 0), 0u);
}

TEST(PortMap, SpeedAndFlowKeysSetTheirPortsAndSurviveSave) {
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  const std::string ports =
      "[Ports]\nCom1=/dev/ttyUSB0\nCom1 Speed=115200\nCom1 Flow=rtscts\ncom3 speed = 38400\nCOM4 "
      "FLOW=XonXoff\n"
      "Com2 Flow=none\n";
  WriteFile(path, ports);
  TPortMap map = Load(path);
  // Ports 2 and 4 have no Speed key and stay at 0. The other two show that neither the case of the
  // key nor blanks around the equals sign matter.
  EXPECT_EQ(map.Speeds, (std::array<uint32_t, 4>{115200, 0, 38400, 0}));
  EXPECT_EQ(map.Flows[0], TFlowControl::RtsCts);
  // Flow=none is a choice of its own and differs from the missing key of port 3, which leaves the
  // optional empty.
  EXPECT_EQ(map.Flows[1], TFlowControl::None);
  EXPECT_FALSE(map.Flows[2]);
  EXPECT_EQ(map.Flows[3], TFlowControl::XonXoff);
  SaveSettings(TTermSettings{}, path);
  EXPECT_EQ(ReadFile(path).rfind(ports, 0), 0u) << "the section is never written";
}

// A key the terminal cannot use is left out, with a sentence that names the file, the key and why.
TEST(PortMap, UnknownSpeedsAndFlowWordsAreToldAndLeftOut) {
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  WriteFile(path,
            "[Ports]\nCom1 Speed=49\nCom1 Flow=hardware\nCom2 Speed=fast\nCom3 Speed=\nCom4 Speed=9600\n"
            "Com4 Flow=rts/cts\nCom2 Speed x=1\n");
  std::vector<std::string> problems;
  const TPortMap map = LoadPortMap(path, problems);
  EXPECT_EQ(map.Speeds, (std::array<uint32_t, 4>{0, 0, 0, 9600}));
  for (const auto& flow : map.Flows) EXPECT_FALSE(flow);
  // Of the seven keys, Com4 Speed=9600 is good and five are told. "Com2 Speed x" is not a known
  // key name and is passed over without a sentence. The count is asserted first because the loop
  // below uses it to index keys.
  ASSERT_EQ(problems.size(), 5u) << ::testing::PrintToString(problems);
  const char* keys[] = {
      "Com1 Speed=49: ", "Com1 Flow=hardware: ", "Com2 Speed=fast: ", "Com3 Speed=: ", "Com4 Flow=rts/cts: "};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].rfind(path + ": [Ports] " + keys[i], 0), 0u) << problems[i];
    EXPECT_NE(problems[i].find("left out"), std::string::npos) << problems[i];
  }
  EXPECT_NE(problems[0].find("not a speed"), std::string::npos);
  EXPECT_NE(problems[1].find("none, rtscts or xonxoff"), std::string::npos);
}

// The line-end and echo keys: each case one port's keys and the line they make.
TEST(PortMap, LineEndAndEchoKeys) {
  // Keys is added below a Com2 device line; the remaining fields are what port 2 must then hold.
  struct TCase {
    std::string Keys;
    bool LfAsCrLf, CrAsCrLf;
    TReturnSends Return;
    bool Echo;
  };
  const TCase cases[] = {
      {"", false, false, TReturnSends::Cr, false},
      {"Com2 Receive LF=crlf\n", true, false, TReturnSends::Cr, false},
      {"com2 receive lf = LF\n", false, false, TReturnSends::Cr, false},
      {"Com2 Receive CR=CRLF\nCom2 Send Return=lf\n", false, true, TReturnSends::Lf, false},
      {"Com2 Receive CR=cr\nCom2 Send Return=CrLf\nCom2 Local Echo=on\n", false, false, TReturnSends::CrLf,
       true},
      {"Com2 Receive LF=crlf\nCom2 Receive CR=crlf\nCom2 Send Return=cr\nCom2 Local Echo=OFF\n", true, true,
       TReturnSends::Cr, false},
  };
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    WriteFile(path, "[Ports]\nCom2=/dev/ttyUSB0\n" + c.Keys);
    const TPortMap map = Load(path);
    // Index 1 is COM2, the only port these files name.
    const TPortLine& line = map.Lines[1];
    EXPECT_EQ(line.Receive.LfAsCrLf, c.LfAsCrLf);
    EXPECT_EQ(line.Receive.CrAsCrLf, c.CrAsCrLf);
    EXPECT_EQ(line.Return, c.Return);
    EXPECT_EQ(line.LocalEcho, c.Echo);
    // The other three ports must keep the defaults, which catches a key stored under the wrong
    // index.
    for (std::size_t other : {0u, 2u, 3u}) {
      EXPECT_FALSE(map.Lines[other].Receive.Any());
      EXPECT_EQ(map.Lines[other].Return, TReturnSends::Cr);
      EXPECT_FALSE(map.Lines[other].LocalEcho);
    }
  }
}

TEST(PortMap, UnknownLineEndAndEchoWordsAreToldAndLeftOut) {
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  WriteFile(path,
            "[Ports]\nCom1 Receive LF=cr\nCom1 Receive CR=lf\nCom1 Send Return=\nCom1 Local Echo=yes\n"
            "Com3 Send Return=cr lf\nCom3 Receive CR=crlf\n");
  std::vector<std::string> problems;
  const TPortMap map = LoadPortMap(path, problems);
  // Which words are good depends on the key: cr is accepted for Receive CR and Send Return but not
  // for Receive LF, and lf is refused for Receive CR. A refused word leaves the default.
  EXPECT_FALSE(map.Lines[0].Receive.Any());
  EXPECT_EQ(map.Lines[0].Return, TReturnSends::Cr);
  EXPECT_FALSE(map.Lines[0].LocalEcho);
  EXPECT_EQ(map.Lines[2].Return, TReturnSends::Cr);
  EXPECT_TRUE(map.Lines[2].Receive.CrAsCrLf) << "a good key beside a bad one is kept";
  // The start of each sentence, which repeats key and value as written, and the choice of words it
  // must offer for that key.
  const std::pair<const char*, const char*> told[] = {{"Com1 Receive LF=cr: ", "crlf or lf"},
                                                      {"Com1 Receive CR=lf: ", "crlf or cr"},
                                                      {"Com1 Send Return=: ", "cr, crlf or lf"},
                                                      {"Com1 Local Echo=yes: ", "on or off"},
                                                      {"Com3 Send Return=cr lf: ", "cr, crlf or lf"}};
  ASSERT_EQ(problems.size(), std::size(told)) << ::testing::PrintToString(problems);
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].rfind(path + ": [Ports] " + told[i].first, 0), 0u) << problems[i];
    EXPECT_NE(problems[i].find(told[i].second), std::string::npos) << problems[i];
    EXPECT_NE(problems[i].find("left out"), std::string::npos) << problems[i];
  }
}

TEST(LineWords, SpeedsAndFlowWords) {
  for (uint32_t speed : LineSpeeds) EXPECT_EQ(ParseLineSpeed(std::to_string(speed)), speed);
  // Speeds without a termios constant: 3D printers and DMX, an ESP8266's boot, MIDI.
  for (uint32_t speed : {250000u, 74880u, 31250u, 115201u})
    EXPECT_EQ(ParseLineSpeed(std::to_string(speed)), speed);
  // The whole text must be digits within the range: "96OO" ends in two letters O, and 4294967296
  // is 2 to the 32nd, one more than uint32_t holds, which must not wrap round to 0.
  for (std::string_view bad :
       {"", "0", "49", "4000001", "-9600", "9600 ", " 9600", "96OO", "+9600", "4294967296"})
    EXPECT_FALSE(ParseLineSpeed(bad)) << bad;
  EXPECT_EQ(ParseFlowWord("RTSCTS"), TFlowControl::RtsCts);
  EXPECT_EQ(ParseFlowWord("xonxoff"), TFlowControl::XonXoff);
  EXPECT_EQ(ParseFlowWord("None"), TFlowControl::None);
  // No trimming happens at this level, so " none" is refused, although blanks after the equals
  // sign in the file do no harm.
  for (std::string_view bad : {"", "rts", "hardware", "rts/cts", "xon", " none"})
    EXPECT_FALSE(ParseFlowWord(bad)) << bad;
}

TEST(DeviceOption, SpeedAndFlowComeWithThePath) {
  struct TCase {
    std::string_view Value;
    std::string Device;
    uint32_t Speed;
    std::optional<TFlowControl> Flow;
  };
  const TCase cases[] = {
      {"COM1=/dev/ttyUSB0", "/dev/ttyUSB0", 0, std::nullopt},
      {"COM1=/dev/ttyUSB0,115200", "/dev/ttyUSB0", 115200, std::nullopt},
      {"com1=/dev/ttyUSB0,57600,rtscts", "/dev/ttyUSB0", 57600, TFlowControl::RtsCts},
      {"COM1=/dev/ttyACM0,9600,XONXOFF", "/dev/ttyACM0", 9600, TFlowControl::XonXoff},
      {"COM1=/dev/ttyACM0,300,none", "/dev/ttyACM0", 300, TFlowControl::None},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Value));
    TPortMap map;
    // The option replaces the port's whole entry, speed and flow included.
    map.Speeds[0] = 2400;
    // Together with the speed of 2400 this gives the port old values to lose. After
    // "COM1=/dev/ttyUSB0" alone they must be 0 and empty, not 2400 and XonXoff.
    map.Flows[0] = TFlowControl::XonXoff;
    ASSERT_TRUE(ApplyDeviceOption(map, c.Value));
    EXPECT_EQ(map.Devices[0], c.Device);
    EXPECT_EQ(map.Speeds[0], c.Speed);
    EXPECT_EQ(map.Flows[0], c.Flow);
  }
}

TEST(DeviceOption, BadSpeedOrFlowSaysWhichAndChangesNothing) {
  // Commas part device, speed, flow and encoding, in that order. A lone trailing comma gives an
  // empty last field, which is refused, while an empty speed is passed over once another field
  // follows: ",," therefore complains of the flow. Whatever comes after the third comma is taken
  // whole as the encoding, hence "gbk,x".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"COM1=/dev/ttyUSB0,4000001", "'4000001' is not a speed"},
      {"COM1=/dev/ttyUSB0,", "'' is not a speed"},
      {"COM1=/dev/ttyUSB0,115200,hardware", "'hardware' is not a flow control"},
      {"COM1=/dev/ttyUSB0,115200,", "'' is not a flow control"},
      {"COM1=/dev/ttyUSB0,115200,rtscts,x", "unknown encoding \"x\": use gb2312"},
      {"COM1=/dev/ttyUSB0,115200,rtscts,gbk,x", "unknown encoding \"gbk,x\""},
      {"COM1=/dev/ttyUSB0,115200,rtscts,", "unknown encoding \"\""},
      {"COM1=/dev/ttyUSB0,,", "'' is not a flow control"},
      {"COM1=,115200", "with a device PATH"},
      {"COM9=/dev/x", "n from 1 to 4"},
  };
  for (const auto& [value, reason] : cases) {
    TPortMap map;
    // A good device path stands before most of the bad fields, so storing the path before checking
    // the rest would show up against this copy.
    const TPortMap before = map;
    std::string why;
    EXPECT_FALSE(ApplyDeviceOption(map, value, &why)) << value;
    EXPECT_NE(why.find(reason), std::string::npos) << value << ": " << why;
    EXPECT_EQ(map.Devices, before.Devices);
    EXPECT_EQ(map.Speeds, before.Speeds);
  }
}

TEST(DeviceOption, AcceptsComOneToFourInAnyCase) {
  TPortMap map;
  EXPECT_TRUE(ApplyDeviceOption(map, "COM1=/dev/pts/7"));
  EXPECT_TRUE(ApplyDeviceOption(map, "com2=/dev/ttyUSB0"));
  // Only the first equals sign separates port and path; later ones belong to the path, which need
  // not be absolute.
  EXPECT_TRUE(ApplyDeviceOption(map, "Com4=relative/path=with=equals"));
  EXPECT_EQ(map.Devices[0], "/dev/pts/7");
  EXPECT_EQ(map.Devices[1], "/dev/ttyUSB0");
  EXPECT_EQ(map.Devices[2], "/dev/ttyS2");
  EXPECT_EQ(map.Devices[3], "relative/path=with=equals");
  EXPECT_TRUE(ApplyDeviceOption(map, "COM1=/dev/pts/8"));  // the last one given wins
  EXPECT_EQ(map.Devices[0], "/dev/pts/8");
}

TEST(DeviceOption, RefusesBadValuesAndChangesNothing) {
  TPortMap map;
  const TPortMap before = map;
  // COM12 must not pass as COM1 with something left over, and a leading blank is not skipped.
  for (std::string_view bad : {"", "COM1", "COM1=", "COM0=/dev/x", "COM5=/dev/x", "COM12=/dev/x",
                               "LPT1=/dev/x", "CO1=/dev/x", "/dev/ttyS0", "COM1:/dev/x", " COM1=/dev/x"})
    EXPECT_FALSE(ApplyDeviceOption(map, bad)) << bad;
  // The length is given because a view made from the bare literal would end at the NUL and hold
  // just "COM1=/dev/". Twelve counts the five characters of "COM1=", the five of "/dev/", the NUL
  // and the x.
  EXPECT_FALSE(ApplyDeviceOption(map, std::string_view("COM1=/dev/\0x", 12)));
  EXPECT_EQ(map.Devices, before.Devices);
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

TEST(PortMap, LinesBeyondDevicesAndPortsWithoutAModem) {
  testing::TTempDir dir;
  testing::WriteFile(dir.File("Tavlin.ini"),
                     "[Ports]\nCom1=telnet://bbs.example.org\nCom2=/dev/ttyUSB0\nCom2 Modem=none\n"
                     "Com3 Modem=Hayes\nCom4 Modem=maybe\nCom1 Reconnect=10\nCom1 KeepAlive=60\n"
                     "Com2 Reconnect=soon\nCom3 KeepAlive=100000\nCom4 Reconnect=0\n");
  std::vector<std::string> problems;
  const TPortMap map = LoadPortMap(dir.File("Tavlin.ini"), problems);
  EXPECT_EQ(map.Devices[0], "telnet://bbs.example.org");
  // Modem=hayes on port 3 gives the same as no key at all; the unknown word on port 4 also leaves
  // the default.
  EXPECT_EQ(map.NoModem, (std::array<bool, 4>{false, true, false, false}));
  // Reconnect=0 on port 4 and no key on port 3 both give 0 seconds here, so the seconds alone
  // cannot tell them apart; NoReconnect does.
  EXPECT_EQ(map.ReconnectSeconds, (std::array<uint32_t, 4>{10, 0, 0, 0}));
  // A device is reopened when it comes back unless its Reconnect is an explicit 0.
  EXPECT_EQ(map.NoReconnect, (std::array<bool, 4>{false, false, false, true}));
  EXPECT_EQ(map.KeepAliveSeconds, (std::array<uint32_t, 4>{60, 0, 0, 0}));
  // The sentences come in port order, not file order: Com4 Modem stands before Com2 Reconnect in
  // the file but is told last.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("Com2 Reconnect=soon: not a number of seconds"), std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("Com3 KeepAlive=100000: not a number of seconds"), std::string::npos)
      << problems[1];
  EXPECT_NE(problems[2].find("Com4 Modem=maybe: not none or hayes"), std::string::npos) << problems[2];
}

TEST(DeviceOption, LinesOfEveryKind) {
  // The speed is split off a tcp address as it is from a device path, while an exec command keeps
  // both its commas and its equals signs.
  const std::pair<const char*, const char*> good[] = {
      {"COM1=telnet://bbs.example.org:23", "telnet://bbs.example.org:23"},
      {"COM1=tcp://[::1]:4000,9600", "tcp://[::1]:4000"},
      {"COM1=modem://", "modem://"},
      {"COM1=exec:ssh -o A=1,2 bbs", "exec:ssh -o A=1,2 bbs"},
  };
  for (const auto& [value, device] : good) {
    TPortMap map;
    std::string why;
    EXPECT_TRUE(ApplyDeviceOption(map, value, &why)) << value << ": " << why;
    EXPECT_EQ(map.Devices[0], device);
  }
  // The checks differ by kind of line: tcp must name a port, whereas a telnet address without one
  // is accepted elsewhere in these tests.
  const std::pair<const char*, const char*> bad[] = {
      {"COM1=telnet://", "no host named"},
      {"COM1=tcp://host", "tcp:// needs a port"},
      {"COM1=exec:", "exec: names no program"},
  };
  for (const auto& [value, why] : bad) {
    TPortMap map;
    std::string got;
    EXPECT_FALSE(ApplyDeviceOption(map, value, &got)) << value;
    EXPECT_NE(got.find(why), std::string::npos) << got;
  }
}

TEST(DeviceOption, TheEncodingComesLastAndSpeedAndFlowMayBeLeftEmptyBeforeIt) {
  struct TCase {
    std::string_view Value;
    uint32_t Speed;
    std::optional<TFlowControl> Flow;
    THostEncoding Encoding;
  };
  // Empty fields hold their place: in "9600,,gb18030" the gap between the commas leaves the flow
  // unset, so gb18030 is still read as the encoding.
  const TCase cases[] = {
      {"COM2=/dev/ttyUSB0,115200,none,gbk", 115200, TFlowControl::None, THostEncoding::Gbk},
      {"COM2=/dev/ttyUSB0,,,BIG5", 0, std::nullopt, THostEncoding::Big5},
      {"COM2=telnet://bbs.example.org,,,utf-8", 0, std::nullopt, THostEncoding::Utf8},
      {"COM2=/dev/ttyUSB0,9600,,gb18030", 9600, std::nullopt, THostEncoding::Gb18030},
      {"COM2=/dev/ttyUSB0,,rtscts", 0, TFlowControl::RtsCts, THostEncoding::Gb2312},
      // Without an encoding the port's terminal is the default one, whatever the file gave it.
      {"COM2=/dev/ttyUSB0,9600", 9600, std::nullopt, THostEncoding::Gb2312},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Value));
    TPortMap map;
    // Every field starts away from its default, so one that the option forgot to reset would show
    // in the comparison below.
    map.Terminals[1] = {THostEncoding::Hz, TEmulation::Ansi, {100, 30}, true};
    ASSERT_TRUE(ApplyDeviceOption(map, c.Value));
    EXPECT_EQ(map.Speeds[1], c.Speed);
    EXPECT_EQ(map.Flows[1], c.Flow);
    EXPECT_EQ(map.Terminals[1], (TPortTerminal{c.Encoding, TEmulation::Tavlin, {}, false}));
  }
  // A program's command line is the whole rest: its commas are its own.
  TPortMap map;
  // Were the command split at its commas, this would give the device "exec:prog a" and the
  // encoding gbk; both checks below would then fail.
  ASSERT_TRUE(ApplyDeviceOption(map, "COM1=exec:prog a,,,gbk"));
  EXPECT_EQ(map.Devices[0], "exec:prog a,,,gbk");
  EXPECT_EQ(map.Terminals[0].Encoding, THostEncoding::Gb2312);
}

TEST(PortMap, TerminalKeysSetTheirPort) {
  struct TCase {
    std::string Keys;
    TPortTerminal Want;
  };
  // Empty braces for the size mean that none was given. cp936 is taken as another name for gbk,
  // 1X1 is the smallest size allowed, and its capital X shows that case does not matter there.
  const TCase cases[] = {
      {"", {}},
      {"Com2 Encoding=gbk\n", {THostEncoding::Gbk, TEmulation::Tavlin, {}, false}},
      {"com2 encoding = UTF-8\nCom2 Emulation=ANSI\n", {THostEncoding::Utf8, TEmulation::Ansi, {}, false}},
      {"Com2 Encoding=big5\nCom2 Size=132x43\nCom2 Backspace=bs\n",
       {THostEncoding::Big5, TEmulation::Tavlin, {132, 43}, true}},
      {"Com2 Encoding=cp936\nCom2 Emulation=tavlin\nCom2 Size=1X1\nCom2 Backspace=DEL\n",
       {THostEncoding::Gbk, TEmulation::Tavlin, {1, 1}, false}},
      {"Com2 Encoding=hz\nCom2 Emulation=ansi\n", {THostEncoding::Hz, TEmulation::Ansi, {}, false}},
  };
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    WriteFile(path, "[Ports]\nCom2=/dev/ttyUSB0\n" + c.Keys);
    const TPortMap map = Load(path);
    EXPECT_EQ(map.Terminals[1], c.Want);
    // Compares the whole terminal record of the other ports, so a key that reaches the wrong port
    // fails whichever field it sets.
    for (std::size_t other : {0u, 2u, 3u}) EXPECT_EQ(map.Terminals[other], TPortTerminal{});
  }
}

TEST(PortMap, UnknownTerminalWordsAreToldAndLeftOut) {
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  WriteFile(path,
            "[Ports]\nCom1 Encoding=shift_jis\nCom1 Emulation=vt52\nCom1 Size=80x0\nCom1 Backspace=^H\n"
            "Com3 Size=1001x24\nCom3 Encoding=gbk\nCom4 Size=80*24\nCom4 Emulation=\n");
  std::vector<std::string> problems;
  const TPortMap map = LoadPortMap(path, problems);
  // All four Com1 keys are bad, so the port ends up the same as one with no keys.
  EXPECT_EQ(map.Terminals[0], TPortTerminal{});
  EXPECT_EQ(map.Terminals[2].Encoding, THostEncoding::Gbk) << "a good key beside a bad one is kept";
  EXPECT_EQ(map.Terminals[2].Size, TScreenSize{});
  // Within a port the order of the sentences is fixed too: Com4 Emulation is told before Com4
  // Size, though the file has them the other way round.
  const std::pair<const char*, const char*> told[] = {
      {"Com1 Encoding=shift_jis: ", "gb2312, gbk, gb18030, big5, utf-8 or hz"},
      {"Com1 Emulation=vt52: ", "tavlin or ansi"},
      {"Com1 Size=80x0: ", "COLSxROWS, each from 1 to 1000"},
      {"Com1 Backspace=^H: ", "del or bs"},
      {"Com3 Size=1001x24: ", "COLSxROWS"},
      {"Com4 Emulation=: ", "tavlin or ansi"},
      {"Com4 Size=80*24: ", "COLSxROWS"}};
  ASSERT_EQ(problems.size(), std::size(told)) << ::testing::PrintToString(problems);
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].rfind(path + ": [Ports] " + told[i].first, 0), 0u) << problems[i];
    EXPECT_NE(problems[i].find(told[i].second), std::string::npos) << problems[i];
    EXPECT_NE(problems[i].find("left out"), std::string::npos) << problems[i];
  }
}

TEST(PortMap, APortsEncodingAndEmulationAreSavedKeyByKeyAndTheRestStays) {
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "; mine\n[Ports]\nCom2=/dev/ttyUSB0\ncom2 encoding=big5\nCom2 Size=100x30\n");
  std::string why;
  // The port is given as a character, not an index. The 1x1 size and the true for Backspace differ
  // from what the file says or implies, so writing either would show after the reload.
  ASSERT_TRUE(SavePortTerminal(path, '2', {THostEncoding::Utf8, TEmulation::Ansi, {1, 1}, true}, &why))
      << why;
  const std::string text = ReadFile(path);
  // The comment, the section line and the device above the changed key must keep their bytes.
  EXPECT_EQ(text.rfind("; mine\n[Ports]\nCom2=/dev/ttyUSB0\n", 0), 0u) << text;
  const TPortMap map = Load(path);
  EXPECT_EQ(map.Devices[1], "/dev/ttyUSB0");
  // Only the two keys a menu sets are written; the size stays the file's.
  EXPECT_EQ(map.Terminals[1], (TPortTerminal{THostEncoding::Utf8, TEmulation::Ansi, {100, 30}, false}));
  // The reload cannot show a needless Backspace=del, since that equals the default, so the text
  // itself is searched.
  EXPECT_EQ(text.find("Backspace"), std::string::npos);
  // And survive the settings' own save.
  SaveSettings(TTermSettings{}, path);
  EXPECT_EQ(Load(path).Terminals[1].Encoding, THostEncoding::Utf8);
  // A file that cannot be written says why.
  EXPECT_FALSE(SavePortTerminal(dir.File("no/such/folder/Tavlin.ini"), '1', {}, &why));
  // The reason must be filled in, because the caller has nothing else to tell the user why the
  // save failed.
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace tavlin
