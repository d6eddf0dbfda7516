// Keyboard encoding: the writes a typed character makes in each input mode, and the sequences of the
// cursor and editing keys.
#include <string>
#include <vector>

#include "tests/core/core_fixture.h"

namespace tavlin::testing {
namespace {

// Checks the pure encoding functions for the keyboard, which get the key and the modes as
// arguments and return what to send. EncodeTypedChar returns a list with one string per write, so
// the tests fix how the bytes are divided as well as their values. EncodeKeyDown returns one
// optional sequence. The typed characters are tried with HZ off, with HZ on, and with HZ on plus
// the delimiter after a carriage return.
struct TTypedCase {
  int Code;
  // With HZ off a code goes out unchanged in one write, except that 8 is sent as 127 and 0 gives
  // no write at all.
  std::vector<std::string> OffHz;
  std::vector<std::string> HzOn;  // Auto HZ: the same, then "~{" after a carriage return
};

// Makes a one-byte string from a number, for control codes and for values above 127 that are
// awkward to write as literals.
std::string B(int b) { return std::string(1, static_cast<char>(b)); }

const TTermModes kPlain{};
// Differs from kPlain in this one flag, so any difference in the results comes from it.
const TTermModes kAutoHz = [] {
  TTermModes modes;
  modes.AutoHzAfterReturn = true;
  return modes;
}();

class TypedChar : public ::testing::TestWithParam<TTypedCase> {};

// With HZ on, a printable character is sent as its full-width GB2312 form: 'A' as "#" and "A", a
// blank as "!!". The braces and the tilde go out alone, so HZ delimiters can still be typed. Codes
// from 129 lose their high bit, and 128, which would become 0, sends nothing.
TEST_P(TypedChar, WritesTheBytesOfItsMode) {
  const TTypedCase& c = GetParam();
  const auto code = static_cast<Byte>(c.Code);
  EXPECT_EQ(EncodeTypedChar(code, true, kPlain), c.OffHz);
  EXPECT_EQ(EncodeTypedChar(code, false, kPlain), c.HzOn);
  std::vector<std::string> autoHz = c.HzOn;
  // The check for empty comes first because codes 0 and 128 have no write, and back() on an empty
  // vector is undefined.
  if (!autoHz.empty() && autoHz.back()[0] == '\r') autoHz.push_back("~{");
  EXPECT_EQ(EncodeTypedChar(code, false, kAutoHz), autoHz);
}

using V = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Keyboard, TypedChar,
    ::testing::Values(TTypedCase{0, V{}, V{}}, TTypedCase{1, V{B(1)}, V{B(1)}},
                      TTypedCase{7, V{B(7)}, V{B(7)}}, TTypedCase{8, V{B(127)}, V{B(8)}},
                      TTypedCase{9, V{B(9)}, V{B(9)}}, TTypedCase{10, V{B(10)}, V{B(10)}},
                      TTypedCase{13, V{B(13)}, V{B(13)}}, TTypedCase{27, V{B(27)}, V{B(27)}},
                      TTypedCase{31, V{B(31)}, V{B(31)}}, TTypedCase{32, V{" "}, V{"!!"}},
                      TTypedCase{33, V{"!"}, V{"#", "!"}}, TTypedCase{'A', V{"A"}, V{"#", "A"}},
                      TTypedCase{'z', V{"z"}, V{"#", "z"}}, TTypedCase{'{', V{"{"}, V{"{"}},
                      TTypedCase{'|', V{"|"}, V{"#", "|"}}, TTypedCase{'}', V{"}"}, V{"}"}},
                      TTypedCase{'~', V{"~"}, V{"~"}}, TTypedCase{127, V{B(127)}, V{B(127)}},
                      TTypedCase{128, V{B(128)}, V{}}, TTypedCase{129, V{B(129)}, V{B(1)}},
                      TTypedCase{141, V{B(141)}, V{B(13)}}, TTypedCase{161, V{B(161)}, V{B(33)}},
                      TTypedCase{200, V{B(200)}, V{B(72)}}, TTypedCase{255, V{B(255)}, V{B(127)}}),
    [](const auto& info) { return "Code" + std::to_string(info.param.Code); });

TEST(Keyboard, AutoHzFollowsOnlyACarriageReturnWithTheOpeningDelimiter) {
  EXPECT_EQ(EncodeTypedChar(13, false, kAutoHz), (V{"\r", "~{"}));
  // 141 is 13 with the high bit set. It becomes a carriage return before the comparison, so it
  // gets the delimiter too.
  EXPECT_EQ(EncodeTypedChar(141, false, kAutoHz), (V{"\r", "~{"}));
  EXPECT_EQ(EncodeTypedChar(10, false, kAutoHz), (V{"\n"}));
  EXPECT_EQ(EncodeTypedChar(13, false, kPlain), (V{"\r"})) << "HZ on alone adds nothing";
}

// Each code only loses its high bit: 0xB0 becomes 0x30, "0". There is no "#" in front, unlike for
// a typed "!" (33), because the two codes already form a GB2312 pair.
TEST(Keyboard, ChineseInputMethodPairLosesItsHighBits) {
  // The GB2312 character B0A1 typed as two codes, lead byte first.
  EXPECT_EQ(EncodeTypedChar(0xB0, false, kPlain), (V{"0"}));
  EXPECT_EQ(EncodeTypedChar(0xA1, false, kPlain), (V{"!"}));
}

struct TKeyCase {
  int Key;
  // No value means the key has no sequence of its own here, which differs from sending an empty
  // string.
  std::optional<std::string> Expected;
};

class KeyDown : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(KeyDown, SendsItsSequenceUnlessCtrlIsDown) {
  EXPECT_EQ(EncodeKeyDown(GetParam().Key, false), GetParam().Expected);
  // Holds for each key in the table: with Ctrl down even the arrows and Delete send nothing.
  EXPECT_EQ(EncodeKeyDown(GetParam().Key, true), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyDown,
                         ::testing::Values(TKeyCase{VK_END, "\x1b[K"}, TKeyCase{VK_HOME, "\x1b[H"},
                                           TKeyCase{VK_LEFT, "\x1b[D"}, TKeyCase{VK_UP, "\x1b[A"},
                                           TKeyCase{VK_RIGHT, "\x1b[C"}, TKeyCase{VK_DOWN, "\x1b[B"},
                                           TKeyCase{VK_DELETE, B(127)}, TKeyCase{34, std::nullopt},
                                           TKeyCase{45, std::nullopt}, TKeyCase{'A', std::nullopt},
                                           TKeyCase{16, std::nullopt}),
                         [](const auto& info) { return "Key" + std::to_string(info.param.Key); });

}  // namespace
}  // namespace tavlin::testing
