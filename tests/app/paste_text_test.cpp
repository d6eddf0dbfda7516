// Pasted text to line bytes in Off HZ and the HZ modes, with what cannot be sent counted.
#include <gtest/gtest.h>

#include "app/paste_text.h"

namespace tavlin {
namespace {

struct TPasteCase {
  std::string Text;
  std::string OffHz, Hz;
  std::size_t NotSent = 0;
};

TEST(PasteText, EachModeEncodesTextLineEndsAndMissingCharacters) {
  // clang-format off
  const std::vector<TPasteCase> cases = {
      {"", "", ""},
      {"abc 123", "abc 123", "abc 123"},
      {"a~b", "a~b", "a~~b"},
      {"~{", "~{", "~~{"},  // a delimiter typed as text stays text
      {"中文", "\xd6\xd0\xce\xc4", "~{VPND~}"},
      {"中a文", "\xd6\xd0" "a\xce\xc4", "~{VP~}a~{ND~}"},
      {"Ａ、", "\xa3\xc1\xa1\xa2", "~{#A!\"~}"},  // full-width forms and Chinese punctuation
      {"l1\nl2", "l1\rl2", "l1\rl2"},
      {"l1\r\nl2\r\n", "l1\rl2\r", "l1\rl2\r"},
      {"a\r\rb\n\n", "a\r\rb\r\r", "a\r\rb\r\r"},
      {"中\n文", "\xd6\xd0\r\xce\xc4", "~{VP~}\r~{ND~}"},  // every line ends in ASCII mode
      {"tab\there", "tab\there", "tab\there"},
      {"€5", "?5", "?5", 1},                 // no GB2312 form
      {"中😀文", "\xd6\xd0?\xce\xc4", "~{VP~}?~{ND~}", 1},
      {"a\xff" "b", "a?b", "a?b", 1},        // bad UTF-8: one "?" for the bad piece
      {"a\xe4\xb8", "a?", "a?", 1},           // a character cut off
      {"\xed\xa0\x80", "?", "?", 1},         // a surrogate
      {"\xc0\xaf", "??", "??", 2},           // an overlong form: two bad bytes
  };
  // clang-format on
  for (const TPasteCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TPasteBytes off = EncodePaste(c.Text, true);
    const TPasteBytes hz = EncodePaste(c.Text, false);
    EXPECT_EQ(off.Bytes, c.OffHz);
    EXPECT_EQ(hz.Bytes, c.Hz);
    EXPECT_EQ(off.NotSent, c.NotSent);
    EXPECT_EQ(hz.NotSent, c.NotSent);
  }
}

TEST(PasteText, AMegabyteOfMixedTextEncodesWhole) {
  std::string text;
  while (text.size() < (1u << 20)) text += "第一行 line one ~ 第二\n";
  const TPasteBytes hz = EncodePaste(text, false);
  EXPECT_EQ(hz.NotSent, 0u);
  // Every line comes out the same, ending in ASCII mode with its CR.
  const std::string line = "~{5ZR;PP~} line one ~~ ~{5Z6~~}\r";
  ASSERT_EQ(hz.Bytes.size() % line.size(), 0u);
  for (std::size_t at = 0; at < hz.Bytes.size(); at += line.size())
    ASSERT_EQ(hz.Bytes.compare(at, line.size(), line), 0) << at;
}

}  // namespace
}  // namespace tavlin
