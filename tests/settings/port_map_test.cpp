/*
 * Checks how COM1 to COM4 get their device paths: from the defaults, from the [ports] section of
 * an ini file, and from COMn=PATH options applied to a map. Each test builds its own map, and its
 * own folder where it needs files, so no state passes between tests. Port n sits at index n - 1 of
 * Devices.
 */
#include "settings/port_map.h"

#include <gtest/gtest.h>

#include "settings/term_settings.h"
#include "tests/settings/temp_dir.h"

namespace tavlin {
namespace {

using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

TEST(PortMap, DefaultsWithoutFileOrSection) {
  TTempDir dir;
  const TPortMap expected;
  EXPECT_EQ(LoadPortMap(dir.File("none.ini")).Devices, expected.Devices);
  WriteFile(dir.File("Tavlin.ini"), "[Terminal Setting]\nComm Port=2\n");
  EXPECT_EQ(LoadPortMap(dir.File("Tavlin.ini")).Devices, expected.Devices);
  // Pins the defaults themselves; the comparisons above would pass with whatever a new TPortMap
  // holds.
  EXPECT_EQ(expected.Devices[0], "/dev/ttyS0");
  EXPECT_EQ(expected.Devices[3], "/dev/ttyS3");
}

TEST(PortMap, SectionNamesDevicesAndSurvivesSave) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // 18 + 300 = 318 characters, so a reader that cuts values at 255 fails here.
  const std::string longPath = "/dev/serial/by-id/" + std::string(300, 'u');
  WriteFile(path, "[ports]\ncom2 = /dev/ttyUSB0\nCOM4=" + longPath + "\n");
  TPortMap map = LoadPortMap(path);
  EXPECT_EQ(map.Devices[0], "/dev/ttyS0");
  EXPECT_EQ(map.Devices[1], "/dev/ttyUSB0");
  EXPECT_EQ(map.Devices[2], "/dev/ttyS2");
  EXPECT_EQ(map.Devices[3], longPath);

  TTermSettings s;
  SaveSettings(s, path);
  EXPECT_EQ(LoadPortMap(path).Devices, map.Devices);
  // rfind from position 0 matches only at the start: the save must leave the section first, with
  // its own case and blanks.
  EXPECT_EQ(ReadFile(path).rfind("[ports]\ncom2 = /dev/ttyUSB0\n", 0), 0u);
}

TEST(DeviceOption, AcceptsComOneToFourInAnyCase) {
  TPortMap map;
  EXPECT_TRUE(ApplyDeviceOption(map, "COM1=/dev/pts/7"));
  EXPECT_TRUE(ApplyDeviceOption(map, "com2=/dev/ttyUSB0"));
  // Only the first '=' ends the port name; the later ones belong to the path.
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
  for (std::string_view bad : {"", "COM1", "COM1=", "COM0=/dev/x", "COM5=/dev/x", "COM12=/dev/x",
                               "LPT1=/dev/x", "CO1=/dev/x", "/dev/ttyS0", "COM1:/dev/x", " COM1=/dev/x"})
    EXPECT_FALSE(ApplyDeviceOption(map, bad)) << bad;
  // The explicit length 12 keeps the NUL and the x in the view; without it the text would end
  // after "COM1=/dev/".
  EXPECT_FALSE(ApplyDeviceOption(map, std::string_view("COM1=/dev/\0x", 12)));
  EXPECT_EQ(map.Devices, before.Devices);
}

}  // namespace
}  // namespace tavlin
