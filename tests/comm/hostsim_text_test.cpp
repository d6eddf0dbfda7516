// The host's HZ encoding and its texts: all of them must reach the screen as Chinese.
#include <gtest/gtest.h>

#include <string>

#include "core/ansi_terminal.h"
#include "core/cell_text.h"
#include "core/host_encoding.h"
#include "tools/hostsim/host_session.h"
#include "tools/hostsim/host_texts.h"
#include "tools/hostsim/hz_text.h"
#include "tools/hostsim/output_queue.h"

namespace tavlin::hostsim {
namespace {

TEST(HostSimHz, EncodesAsRfc1843) {
  struct TCase {
    std::string Utf8, Hz;
  } cases[] = {
      {"abc", "abc"},
      {"中文", "~{VPND~}"},
      {"HZ 中文 text", "HZ ~{VPND~} text"},
      {"a~b", "a~~b"},
      {"中\n文", "~{VP~}\r\n~{ND~}"},  // every line closes its own run
      {"塔", "~{K~~}"},                // a second byte of 0x7E stays as it is inside a run
      {"\xF0\x9F\x98\x80", "?"},       // no GB2312 form
      {"\xE4", "?"},                   // cut sequence
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(EncodeHz(c.Utf8), c.Hz) << c.Utf8;
  std::size_t missing = 0;
  EncodeHz("a\xF0\x9F\x98\x80中\xE4", &missing);
  EXPECT_EQ(missing, 2u);
}

// Every character of the host's texts exists in GB2312, and every line fits the 80 columns.
TEST(HostSimHz, TextsAreAllChineseThatFitsTheScreen) {
  std::vector<std::string> texts = {HostName, Greeting, Prompt, UnknownChoice, Goodbye, NoFileText};
  for (const TMenuEntry& e : MenuEntries()) {
    texts.push_back(e.Title);
    texts.push_back(e.Body);
  }
  for (const std::string& text : texts) {
    std::size_t missing = 0;
    std::string hz = EncodeHz(text, &missing);
    EXPECT_EQ(missing, 0u) << text;
    for (std::size_t start = 0; start < hz.size();) {
      std::size_t end = hz.find("\r\n", start);
      if (end == std::string::npos) end = hz.size();
      EXPECT_LE(end - start, 72u) << hz.substr(start, end - start);
      start = end + 2;
    }
    for (char c : hz) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
  }
}

}  // namespace
}  // namespace tavlin::hostsim

namespace tavlin::hostsim {
namespace {

// The demo host's ANSI page, sent in HZ, as the ANSI emulation shows it on 80 x 24: the box in line
// drawing, the Chinese title bold yellow on blue and two cells a character, the colour ramps.
TEST(HostSimAnsiPage, DrawnAsABulletinBoardPage) {
  TOutputQueue out(1);
  THostSession host(out, {});
  host.Receive("ansi\r");
  std::string sent;
  while (!out.Empty()) {
    sent += out.Front();
    out.Consume(out.Front().size());
  }
  auto decoder = MakeHostDecoder(THostEncoding::Hz);
  TAnsiTerminal term(*decoder, 80, 24);
  term.Receive(sent);
  const TCellScreen& screen = term.Screen();
  auto text = [&](int row) { return CellRowText(screen.Row(row)); };
  EXPECT_EQ(text(1).substr(0, 8), "  \u250c\u2500") << text(1);
  EXPECT_EQ(screen.At(1, 77).Ch, U'\u2510');
  EXPECT_EQ(screen.At(11, 2).Ch, U'\u2514');
  EXPECT_EQ(screen.At(5, 2).Ch, U'\u2502');
  EXPECT_NE(text(2).find("塔林彩色公告板"), std::string::npos) << text(2);
  const TCell& title = screen.At(2, 6);
  EXPECT_EQ(title.Ch, U'塔');
  EXPECT_EQ(title.Width, TCellWidth::Wide);
  EXPECT_EQ(screen.At(2, 7).Width, TCellWidth::WideRight);
  EXPECT_TRUE(title.Flags & CellBold);
  EXPECT_EQ(title.Fg, TCellColor::Indexed(3));
  EXPECT_EQ(title.Bg, TCellColor::Indexed(4));
  EXPECT_NE(text(4).find("ANSI 终端"), std::string::npos) << text(4);
  EXPECT_EQ(screen.At(13, 2).Bg, TCellColor::Indexed(0));
  EXPECT_EQ(screen.At(13, 2 + 4 * 15).Bg, TCellColor::Indexed(15));
  EXPECT_EQ(screen.At(14, 2).Bg, TCellColor::Indexed(232));
  EXPECT_TRUE(TCellColor::IsRgb(screen.At(15, 2).Bg));
  EXPECT_NE(text(19).find("菜单"), std::string::npos);
  // Every line of the page fits its 80 columns: nothing wrapped onto a row it did not address.
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(text(16), "");
}

}  // namespace
}  // namespace tavlin::hostsim
