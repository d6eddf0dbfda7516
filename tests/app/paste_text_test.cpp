// Pasted text to line bytes in Off HZ and the HZ modes, with what cannot be sent counted.
#include <gtest/gtest.h>

#include "app/paste_text.h"
#include "core/host_encoding.h"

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
      // The middle dot and the dash as input methods give them, as CP936 maps them.
      {"沁园春·长沙", "\xc7\xdf\xd4\xb0\xb4\xba\xa1\xa4\xb3\xa4\xc9\xb3", "~{G_T04:!$3$I3~}"},
      {"——", "\xa1\xaa\xa1\xaa", "~{!*!*~}"},
      {"€5", "?5", "?5", 1},                 // no GB2312 form
      {"中😀文", "\xd6\xd0?\xce\xc4", "~{VP~}?~{ND~}", 1},
      {"a\xff" "b", "a?b", "a?b", 1},        // bad UTF-8: one "?" for the bad piece
      {"a\xe4\xb8", "a?", "a?", 1},           // a character cut off
      {"\xed\xa0\x80", "?", "?", 1},         // a surrogate
      {"\xc0\xaf", "??", "??", 2},           // an overlong form: two bad bytes
      // Controls other than tab and line ends become blanks, as xterm pastes them: no escape
      // sequence, interrupt, end of file or NUL reaches the host from a paste.
      {"a\x1b[31mb", "a [31mb", "a [31mb"},
      {"rm -rf x\x03\x04", "rm -rf x  ", "rm -rf x  "},
      {std::string("n\0u\x7f" "l", 5), "n u l", "n u l"},
      {"\x01\x08\x0b\x0c\x1f", "     ", "     "},
      {"中\x1b文", "\xd6\xd0 \xce\xc4", "~{VP~} ~{ND~}"},  // a blank between two runs
      {"a~\x1b" "b", "a~ b", "a~~ b"},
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

TEST(PasteText, TheQuestionTellsTheSizeAndTheTimeAtTheLinesSpeed) {
  DCB line;
  line.BaudRate = 2400;  // 8N1: ten bits a byte, 240 bytes a second
  DCB sevenE2 = line;
  sevenE2.ByteSize = 7;
  sevenE2.Parity = TParity::Even;
  sevenE2.StopBits = 2;  // eleven bits a byte
  DCB fast = line;
  fast.BaudRate = 115200;
  struct TCase {
    std::size_t Bytes;
    std::optional<DCB> Line;
    std::string Text;
  };
  const std::string stop = " Escape or \"Stop Paste\" stops it while it goes out.";
  const std::vector<TCase> cases = {
      {12000, line, "Paste 12 000 bytes? At 2400 bit/s this takes about 50 seconds." + stop},
      {26400, sevenE2, "Paste 26 400 bytes? At 2400 bit/s this takes about 2 minutes." + stop},
      {1000000, line, "Paste 1 000 000 bytes? At 2400 bit/s this takes about 69 minutes." + stop},
      {4000000, line, "Paste 4 000 000 bytes? At 2400 bit/s this takes about 4 hours 38 minutes." + stop},
      {5000, fast, "Paste 5 000 bytes? At 115200 bit/s this takes about 1 second." + stop},
      {5000, std::nullopt, "Paste 5 000 bytes?" + stop},  // the line's speed not known
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(PasteQuestion(c.Bytes, c.Line), c.Text);
  }
  EXPECT_DOUBLE_EQ(LineSeconds(240, line), 1.0);
  EXPECT_DOUBLE_EQ(LineSeconds(240, sevenE2), 1.1);
}

TEST(PasteText, ProgressIsShownWhileBytesAreLeft) {
  EXPECT_EQ(PasteProgressText(0, 12345), "paste 0 % of 12 345 bytes, Esc stops");
  EXPECT_EQ(PasteProgressText(6173, 12345), "paste 50 % of 12 345 bytes, Esc stops");
  EXPECT_EQ(PasteProgressText(12344, 12345), "paste 99 % of 12 345 bytes, Esc stops");
  EXPECT_EQ(PasteProgressText(12345, 12345), "");
  EXPECT_EQ(PasteProgressText(0, 0), "");
  for (const auto& [n, text] : std::vector<std::pair<std::size_t, std::string>>{
           {0, "0"}, {999, "999"}, {1000, "1 000"}, {123456, "123 456"}, {1234567, "1 234 567"}})
    EXPECT_EQ(GroupedNumber(n), text);
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

// A paste in a host's encoding: the ANSI emulation's, bracketed or not.
TEST(PasteText, AHostsEncodingWithItsControlsBlankedUnlessBracketed) {
  struct TCase {
    THostEncoding Encoding;
    std::string Text;
    std::string Plain, Bracketed;
    std::size_t NotSent = 0;
  };
  // clang-format off
  const std::vector<TCase> cases = {
      {THostEncoding::Utf8, "體堃😀", "體堃😀", "體堃😀"},
      {THostEncoding::Gbk, "體堃", "\xf3\x77\x88\xd2", "\xf3\x77\x88\xd2"},
      {THostEncoding::Big5, "體", "\xc5\xe9", "\xc5\xe9"},
      {THostEncoding::Gb18030, "😀", "\x94\x39\xfc\x36", "\x94\x39\xfc\x36"},
      {THostEncoding::Big5, "a😀b", "a?b", "a?b", 1},
      {THostEncoding::Hz, "中a", "~{VP~}a", "~{VP~}a"},
      {THostEncoding::Utf8, "a\xff", "a?", "a?", 1},
      {THostEncoding::Utf8, "l1\nl2\r\nl3\r", "l1\rl2\rl3\r", "l1\rl2\rl3\r"},
      {THostEncoding::Utf8, "a\tb", "a\tb", "a\tb"},
      // Unbracketed, no control reaches the host; bracketed, all but ESC and the C1 ones do.
      {THostEncoding::Utf8, "x\x03\x04\x7f", "x   ", "x\x03\x04\x7f"},
      {THostEncoding::Utf8, "a\x1b[31mb", "a [31mb", "a [31mb"},
      // A paste cannot end the bracket early and have the rest run as typed.
      {THostEncoding::Utf8, "a\x1b[201~rm -rf ~\r", "a [201~rm -rf ~\r", "a [201~rm -rf ~\r"},
      {THostEncoding::Utf8, "a\xc2\x9b" "201~b", "a 201~b", "a 201~b"},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(HostEncodingName(c.Encoding)) + " " + c.Text);
    const auto encoder = MakeHostEncoder(c.Encoding);
    const TPasteBytes plain = EncodeHostPaste(c.Text, *encoder, false);
    const TPasteBytes bracketed = EncodeHostPaste(c.Text, *encoder, true);
    EXPECT_EQ(plain.Bytes, c.Plain);
    EXPECT_EQ(bracketed.Bytes, "\x1b[200~" + c.Bracketed + "\x1b[201~");
    EXPECT_EQ(plain.NotSent, c.NotSent);
    EXPECT_EQ(bracketed.NotSent, c.NotSent);
  }
}

}  // namespace
}  // namespace tavlin
