// The names a port's emulation and screen size are given in the settings and on the command line.
#include "core/emulation.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(EmulationNames, ParsedInAnyCaseAndNamedBack) {
  EXPECT_EQ(ParseEmulation("ansi"), TEmulation::Ansi);
  EXPECT_EQ(ParseEmulation("ANSI"), TEmulation::Ansi);
  EXPECT_EQ(ParseEmulation("Tavlin"), TEmulation::Tavlin);
  // The whole text has to match: the trailing space in "ansi " is not trimmed, and "tavlinx" fails
  // although it begins with a valid name.
  for (const char* bad : {"", "vt100", "ansi ", "xterm", "tavlinx"}) EXPECT_FALSE(ParseEmulation(bad)) << bad;
  // The values are listed by hand, so an emulation added to the enum is not checked for the round
  // trip until it is put here.
  for (TEmulation e : {TEmulation::Tavlin, TEmulation::Ansi}) EXPECT_EQ(ParseEmulation(EmulationName(e)), e);
  EXPECT_EQ(TerminalTypeName(TEmulation::Ansi), "XTERM-256COLOR");
}

TEST(ScreenSizes, ColumnsByRowsFromOneToAThousand) {
  struct Case {
    const char* text;
    // Empty when the text must be refused.
    std::optional<TScreenSize> size;
  };
  // The type is spelled out because nested braces alone give the loop nothing to deduce Case from.
  // Each side is tested at its limits, 1 and 1000 accepted, 0 and 1001 refused.
  for (const Case& c : std::initializer_list<Case>{
           {"80x24", TScreenSize{80, 24}},
           {"132X43", TScreenSize{132, 43}},
           {"1x1", TScreenSize{1, 1}},
           {"1000x1000", TScreenSize{1000, 1000}},
           {"1001x24", std::nullopt},
           {"0x24", std::nullopt},
           {"80x", std::nullopt},
           {"x24", std::nullopt},
           {"80", std::nullopt},
           {"80x24x2", std::nullopt},
           {"-80x24", std::nullopt},
           {" 80x24", std::nullopt},
       })
    EXPECT_EQ(ParseScreenSize(c.text), c.size) << c.text;
}

}  // namespace
}  // namespace tavlin
