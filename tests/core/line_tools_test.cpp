// What a port does to line ends both ways, and the received bytes as logs show them.
#include <gtest/gtest.h>

#include "core/byte_log.h"
#include "core/line_ends.h"

namespace tavlin {
namespace {

TEST(LineEnds, ReceivedLineEndsMapped) {
  struct TCase {
    TReceiveMap Map;
    std::string In, Out;
  } cases[] = {
      {{}, "a\nb\rc\r\n", "a\nb\rc\r\n"},
      {{true, false}, "a\nb\rc\r\n", "a\r\nb\rc\r\r\n"},
      {{false, true}, "a\nb\rc\r\n", "a\nb\r\nc\r\n\n"},
      {{true, true}, "\n\r", "\r\n\r\n"},
      {{true, false}, std::string("\xb0\n\0", 3), std::string("\xb0\r\n\0", 4)},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    MapReceived(c.Map, c.In, out);
    EXPECT_EQ(out, "kept:" + c.Out);
  }
}

TEST(LineEnds, ReturnSendsByName) {
  const std::tuple<const char*, TReturnSends, const char*> cases[] = {
      {"cr", TReturnSends::Cr, "\r"}, {"CRLF", TReturnSends::CrLf, "\r\n"}, {"Lf", TReturnSends::Lf, "\n"}};
  for (const auto& [name, sends, bytes] : cases) {
    EXPECT_EQ(ParseReturnSends(name), sends);
    EXPECT_EQ(ReturnBytes(sends), bytes);
    EXPECT_EQ(ParseReturnSends(ReturnSendsName(sends)), sends);
  }
  for (const char* bad : {"", "lfcr", "cr lf", "\r"}) EXPECT_FALSE(ParseReturnSends(bad)) << bad;
}

TEST(ByteLog, HexLinesAsHexdumpWritesThem) {
  EXPECT_EQ(HexLines("", 0), "");
  EXPECT_EQ(HexLines(std::string("ATZ\r\n\x1b[2J\xd6\xd0~{\0\xff", 15) + "0123456789", 0x1F0),
            "000001f0  41 54 5a 0d 0a 1b 5b 32  4a d6 d0 7e 7b 00 ff 30  |ATZ...[2J..~{..0|\n"
            "00000200  31 32 33 34 35 36 37 38  39                       |123456789|\n");
}

TEST(ByteLog, EachLineStampedWhenItBegins) {
  int tick = 0;
  TTimestampedText text([&] { return "t" + std::to_string(++tick); });
  std::string out;
  text.Add("boot", out);
  EXPECT_EQ(out, "[t1] boot");
  text.Add("ing\r\nU-Boot 2024\r\n", out);
  EXPECT_EQ(out, "[t1] booting\r\n[t2] U-Boot 2024\r\n")
      << "the next stamp waits for the next line's first byte";
  text.Add("\n=> ", out);
  EXPECT_EQ(out, "[t1] booting\r\n[t2] U-Boot 2024\r\n[t3] \n[t4] => ");
  EXPECT_EQ(tick, 4);
}

// The hex view's lines: closed at sixteen bytes or when the line falls quiet, each with the time of
// its first byte, the offsets counting on past the lines the bound dropped.
TEST(ByteLog, HexLogLinesClosedWhenFullOrQuietAndBounded) {
  int tick = 0;
  const auto now = [&] { return "t" + std::to_string(++tick); };
  THexLog log(2);
  log.Add("ok\r\n", now);
  EXPECT_EQ(log.Count(), 0u) << "the open line waits";
  log.Add("0123456789abcdefXY", now);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Line(0),
            "[t1] 00000000  6f 6b 0d 0a 30 31 32 33  34 35 36 37 38 39 61 62  |ok..0123456789ab|");
  log.Close();
  log.Close();  // nothing more to close
  ASSERT_EQ(log.Count(), 2u);
  EXPECT_EQ(log.Line(1).substr(0, 20), "[t2] 00000010  63 64");
  log.Add("z", now);
  log.Close();
  EXPECT_EQ(log.Count(), 2u) << "the oldest went";
  EXPECT_EQ(log.Closed(), 3u);
  EXPECT_EQ(log.Line(1).substr(0, 17), "[t3] 00000016  7a");
  EXPECT_EQ(tick, 3);
}

}  // namespace
}  // namespace tavlin
