// ASCII case folding over every byte: the 26 letters fold, their neighbours and high bytes do not.
#include "core/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavlin {
namespace {

constexpr std::string_view Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view Lower = "abcdefghijklmnopqrstuvwxyz";

TEST(AsciiCase, EachLetterFoldsToItsOtherCase) {
  for (std::size_t i = 0; i < Upper.size(); ++i) {
    EXPECT_EQ(AsciiLower(Upper[i]), Lower[i]) << Upper[i];
    EXPECT_EQ(AsciiLower(Lower[i]), Lower[i]) << Lower[i];
    EXPECT_EQ(AsciiUpper(Lower[i]), Upper[i]) << Lower[i];
    EXPECT_EQ(AsciiUpper(Upper[i]), Upper[i]) << Upper[i];
  }
}

TEST(AsciiCase, EveryOtherByteStaysAsItIs) {
  // The letters' neighbours ('@' '[' '`' '{') and the high bytes of GB2312 and Latin-1 among them.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (Upper.find(c) != std::string_view::npos || Lower.find(c) != std::string_view::npos) continue;
    EXPECT_EQ(AsciiLower(c), c) << "byte " << b;
    EXPECT_EQ(AsciiUpper(c), c) << "byte " << b;
  }
}

TEST(AsciiCase, WordsCompareWithoutRegardToCase) {
  struct TCase {
    std::string A, B;
    bool Same;
  };
  for (const TCase& c : {TCase{"Terminal Setting", "TERMINAL setting", true}, TCase{"com1", "COM1", true},
                         TCase{"", "", true}, TCase{"Com", "Com1", false}, TCase{"Com1", "Com2", false},
                         // Neighbours of the letters are not their other case.
                         TCase{"@", "`", false}, TCase{"[", "{", false}, TCase{"Z", "z", true},
                         // A high byte matches only itself (Latin-1 would fold 0xC1 and 0xE1).
                         TCase{"\xC1\xE1", "\xC1\xE1", true}, TCase{"\xC1", "\xE1", false},
                         TCase{std::string("a\0b", 3), std::string("A\0B", 3), true},
                         TCase{std::string("a\0b", 3), "a", false}}) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.A, c.B), c.Same) << c.A << " / " << c.B;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.B, c.A), c.Same) << c.B << " / " << c.A;
  }
}

TEST(AsciiCase, LoweredTextKeepsEveryOtherByte) {
  EXPECT_EQ(AsciiLowered("ATDT 555-0123 @[`{ \xB0\xA1 Zz"), "atdt 555-0123 @[`{ \xB0\xA1 zz");
  EXPECT_EQ(AsciiLowered(""), "");
}

}  // namespace
}  // namespace tavlin
