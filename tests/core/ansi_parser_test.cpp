// The parser's state machine on its own: what it dispatches for each kind of sequence, and what it
// reads to the end and drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ansi_parser.h"

namespace tavlin {
namespace {

// Writes each action down as text: P(text) X(control) E(...) C(...).
class TRecorder : public IAnsiActions {
 public:
  void Print(const char32_t* run, size_t count) override {
    Log += "P(";
    for (size_t i = 0; i < count; ++i) Log += run[i] < 0x80 ? static_cast<char>(run[i]) : '*';
    Log += ')';
  }
  void Execute(char32_t control) override { Log += "X(" + std::to_string(control) + ')'; }
  void EscDispatch(const TAnsiSequence& seq, char32_t final) override {
    Log += "E(" + Describe(seq, final) + ')';
  }
  void CsiDispatch(const TAnsiSequence& seq, char32_t final) override {
    Log += "C(" + Describe(seq, final) + ')';
  }
  std::string Log;

 private:
  static std::string Describe(const TAnsiSequence& seq, char32_t final) {
    std::string s;
    if (seq.Private) s += seq.Private;
    for (int i = 0; i < seq.Count; ++i) {
      if (i > 0) s += seq.AfterColon[static_cast<size_t>(i)] ? ':' : ';';
      if (seq.Given[static_cast<size_t>(i)]) s += std::to_string(seq.Params[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < seq.IntermediateCount; ++i) s += seq.Intermediates[static_cast<size_t>(i)];
    return s + static_cast<char>(final);
  }
};

struct TParseCase {
  std::u32string In;
  std::string Log;
};

TEST(AnsiParser, DispatchesAndSwallows) {
  const TParseCase cases[] = {
      {U"ab\u4E2Dc", "P(ab)P(*c)"},  // the ASCII before a wide character by the fast path
      {U"a\rb", "P(a)X(13)P(b)"},
      {U"\x1b[1;22H", "C(1;22H)"},
      {U"\x1b[;5H", "C(;5H)"},
      {U"\x1b[?1049h", "C(?1049h)"},
      {U"\x1b[>c", "C(>c)"},
      {U"\x1b[38:2::1:2:3m", "C(38:2::1:2:3m)"},
      {U"\x1b[1 q", "C(1 q)"},
      {U"\x1b[!p", "C(!p)"},
      {U"\x1b[1?2h", ""},    // a private marker after a parameter: ignored to the final
      {U"\x1b[1 2h", ""},    // a digit after an intermediate: ignored to the final
      {U"\x1b[1 !\"q", ""},  // three intermediates: more than a sequence holds
      {U"\x1b(0", "E((0)"},
      {U"\x1b#8", "E(#8)"},
      {U"\x1b"
       "7",
       "E(7)"},
      {U"\x1b[1\r2C", "X(13)C(12C)"},  // C0 inside a sequence acts at once
      {U"\x1b[1\x18"
       "A",
       "X(24)P(A)"},                // CAN ends it
      {U"\x1b[1\x1b[2A", "C(2A)"},  // ESC starts over
      {U"\x1b]0;title\x07x", "P(x)"},
      {U"\x1b]0;title\x1b\\x", "E(\\)P(x)"},
      {U"\x1bP1$qm\x1b\\x", "E(\\)P(x)"},
      {U"\x1bPq\x07\x7f#1\x9cx", "P(x)"},
      {U"\x1b_apc\x1b\\\x1b^pm\x9c\x1bXsos\x9cx", "E(\\)P(x)"},
      {U"\x9b"
       "5D",
       "C(5D)"},
      {U"\x84\x85", "X(132)X(133)"},
      {U"a\x7f"
       "b",
       "P(a)P(b)"},
      {U"\x1b[1\u4E2D;2H", "C(1;2H)"},  // a character past U+009F inside a sequence is passed over
  };
  for (const TParseCase& c : cases) {
    TRecorder recorder;
    TAnsiParser parser(recorder);
    parser.Feed(c.In.data(), c.In.size());
    EXPECT_EQ(recorder.Log, c.Log) << std::string(c.In.begin(), c.In.end());
  }
}

TEST(AnsiParser, ParametersBounded) {
  TRecorder recorder;
  TAnsiParser parser(recorder);
  std::u32string many = U"\x1b[";
  for (int i = 1; i <= 20; ++i) many += (i > 1 ? U";" : U"") + std::u32string(1, U'0' + i % 10);
  many += U"m\x1b[123456789012345C";
  parser.Feed(many.data(), many.size());
  EXPECT_EQ(recorder.Log, "C(1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6m)C(65535C)");
}

}  // namespace
}  // namespace tavlin
