// tavlin-hz against Python's "hz" codec on random inputs, both ways and under both error modes:
// mostly well-formed HZ and UTF-8 with faults strewn in, short ones and a few long enough to
// cross the program's read buffer. Python (python_hz.py) writes what it makes of every input;
// the program must write the same bytes and, under strict, stop at the same offset. What the
// program encodes must also decode in Python to the text it came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/text/gb2312_table.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {
namespace {

using tavlin::TGb2312Table;

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

class TInputs {
 public:
  explicit TInputs(std::uint32_t seed) : Random(seed) {
    const TGb2312Table& table = *TGb2312Table::Get();
    for (int row = 0x21; row <= 0x7E; ++row)
      for (int column = 0x21; column <= 0x7E; ++column)
        if (const char32_t ch =
                table.Decode(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column))) {
          Pairs.push_back({static_cast<char>(row), static_cast<char>(column)});
          Characters.push_back(ch);
        }
  }

  // HZ as archives hold it: ASCII, line ends, "~~", line continuations and runs of GB2312; with
  // faults, every kind that Python refuses.
  std::string Hz(size_t length, bool faults) {
    std::string s;
    bool gb = false;
    while (s.size() < length) {
      if (faults && Chance(0.03)) {
        s += Fault(gb);
        continue;
      }
      if (gb) {
        const int pick = Pick(0, 9);
        if (pick < 7)
          s += Pairs[Index(Pairs.size())];
        else if (pick < 9)
          s += "~}", gb = false;
        else
          s += "~}~{";
        continue;
      }
      const int pick = Pick(0, 19);
      if (pick < 8)
        s += Word();
      else if (pick < 10)
        s += Chance(0.5) ? "\n" : "\r\n";
      else if (pick < 11)
        s += "~~";
      else if (pick < 12)
        s += "~\n";
      else
        s += "~{", gb = true;
    }
    if (gb && Chance(0.7)) s += "~}";  // else it ends in GB mode, which Python accepts
    return s;
  }

  // UTF-8 text of ASCII and GB2312 characters; with faults, characters GB2312 lacks and bytes
  // that are no UTF-8.
  std::string Text(size_t length, bool faults) {
    static const char* const kBadUtf8[] = {"\xFF",         "\x80",         "\xC0\xAF",
                                           "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                           "\xE4\xB8",     "\xF0\x9F\x98", "\xC2"};
    std::string s;
    while (s.size() < length) {
      const int pick = Pick(0, 99);
      if (faults && pick < 3)
        s += kBadUtf8[Index(std::size(kBadUtf8))];
      else if (faults && pick < 6)
        s += Utf8(Chance(0.5) ? U'\u20AC' : static_cast<char32_t>(Pick(0x1F300, 0x1F64F)));
      else if (faults && pick < 8)
        s += Utf8(static_cast<char32_t>(Pick(0xAC00, 0xD7A3)));  // Hangul: no GB2312
      else if (pick < 45)
        s += Word();
      else if (pick < 50)
        s += Chance(0.5) ? "\n" : "~";
      else if (pick < 52)
        s += static_cast<char>(Pick(0, 31));
      else
        s += Utf8(Characters[Index(Characters.size())]);
    }
    return s;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(Random); }

 private:
  size_t Index(size_t n) { return static_cast<size_t>(Pick(0, static_cast<int>(n) - 1)); }

  std::string Word() {
    static const char* const kWords[] = {"HZ", "the ", "news", " ", "1993", ", ", "mail", "Re: ", "GB", "~~"};
    std::string w = kWords[Index(std::size(kWords))];
    return w == "~~" ? "~" : w;
  }

  std::string Fault(bool gb) {
    switch (Pick(0, 7)) {
      case 0: return std::string("~") + static_cast<char>(Pick(0, 255));
      case 1: return std::string(1, static_cast<char>(Pick(0x80, 0xFF)));
      case 2: return gb ? "\n" : "~}";
      case 3:
        return gb ? std::string{static_cast<char>(Pick(0x21, 0x7E)), static_cast<char>(Pick(0x21, 0x7E))}
                  : "x";
      case 4: return gb ? "*!" : "~";  // an empty row of GB2312; a lone "~"
      case 5: return gb ? "~~" : "~\r\n";
      case 6: return gb ? "0" : "\x1B";
      default: return std::string(1, static_cast<char>(Pick(0, 255)));
    }
  }

  std::mt19937 Random;
  std::vector<std::string> Pairs;
  std::vector<char32_t> Characters;
};

class HzPython : public ::testing::Test {
 protected:
  void SetUp() override {
    Python = FindProgram("python3");
    if (Python.empty())
      GTEST_SKIP()
          << "no python3 on PATH: the test against Python's hz codec needs it (scripts/setup installs it)";
    ASSERT_NE(TGb2312Table::Get(), nullptr);
    Tmp.emplace("hz-python");
    Dir = Tmp->Path();
    fs::create_directories(Dir / "inputs");
    fs::create_directories(Dir / "encoded");
  }
  void TearDown() override {
    // The inputs of a failed run stay, for a look and a run of their own.
    if (Tmp && HasFailure()) Tmp->Keep();
  }

  void RunPython(const fs::path& folder) {
    const fs::path script = SourceDir() / "tests/hz/python_hz.py";
    const TRunResult run = RunProgram({Python.string(), script.string(), folder.string()}, {}, 300s);
    ASSERT_EQ(run.Code, 0) << run.Out << run.Err;
  }

  TRunResult Tool(const std::vector<std::string>& args, const fs::path& input) {
    std::vector<std::string> argv{(BinDir() / "tavlin-hz").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, {.Stdin = input});
  }

  // The tool's run on one input against Python's expectation for it; counts Python's verdicts.
  void Compare(const fs::path& input, const std::string& direction, const std::string& errors,
               TRunResult* strictRun = nullptr) {
    const TRunResult run = Tool({"--" + direction, "--errors", errors}, input);
    std::string expected =
        ReadFile(fs::path(input).replace_extension("." + direction + "-" + errors + ".expected"));
    long offset = -1;
    if (errors == "strict") {
      const size_t newline = expected.find('\n');
      offset = std::stol(expected.substr(0, newline));
      expected.erase(0, newline + 1);
    }
    const std::string what = input.filename().string() + " --" + direction + " --errors " + errors;
    EXPECT_EQ(run.Out == expected, true) << what << ": output differs from Python's (" << run.Out.size()
                                         << " bytes, Python " << expected.size() << ")";
    ++(offset < 0 ? Accepted : Refused)[direction];
    if (offset < 0) {
      EXPECT_EQ(run.Code, 0) << what << ": " << run.Err;
    } else {
      EXPECT_EQ(run.Code, 1) << what;
      EXPECT_NE(run.Err.find(": byte " + std::to_string(offset) + ": "), std::string::npos)
          << what << ": Python stops at byte " << offset << ", tavlin-hz says " << run.Err;
    }
    if (strictRun) *strictRun = run;
  }

  fs::path Python;
  std::optional<TTempDir> Tmp;
  fs::path Dir;
  std::map<std::string, int> Accepted, Refused;
};

TEST_F(HzPython, BothWaysOnRandomInputs) {
  const char* seedText = std::getenv("TAVLIN_HZ_SEED");
  const std::uint32_t seed = seedText ? static_cast<std::uint32_t>(std::stoul(seedText)) : 1843;
  TInputs inputs(seed);
  std::vector<fs::path> hz, text;
  for (int i = 0; i < 150; ++i) {
    // A few of them long, to cross the program's read buffer of 64 KiB.
    const size_t length = i % 50 == 49 ? 150000 + static_cast<size_t>(inputs.Pick(0, 50000))
                                       : static_cast<size_t>(inputs.Pick(0, 300));
    const bool faults = i % 2 == 1;
    const std::string name = "case" + std::to_string(i);
    hz.push_back(Dir / "inputs" / (name + ".hz"));
    WriteFile(hz.back(), inputs.Hz(length, faults));
    text.push_back(Dir / "inputs" / (name + ".utf8"));
    WriteFile(text.back(), inputs.Text(length, faults));
  }
  RunPython(Dir / "inputs");

  for (const fs::path& input : hz) {
    Compare(input, "decode", "strict");
    Compare(input, "decode", "replace");
  }
  for (const fs::path& input : text) {
    TRunResult strict;
    Compare(input, "encode", "strict", &strict);
    Compare(input, "encode", "replace");
    WriteFile(Dir / "encoded" / fs::path(input).replace_extension(".hz").filename(), strict.Out);
  }
  // The inputs are worth something only when Python takes many of them and refuses many.
  for (const char* direction : {"decode", "encode"}) {
    EXPECT_GT(Accepted[direction], 40) << direction;
    EXPECT_GT(Refused[direction], 40) << direction;
  }
  if (HasFailure()) std::printf("inputs kept in %s (seed %u)\n", Dir.c_str(), seed);

  // What the program encoded, up to where it stopped, is what Python decodes from it.
  RunPython(Dir / "encoded");
  for (const fs::path& input : text) {
    const fs::path encoded = Dir / "encoded" / fs::path(input).replace_extension(".hz").filename();
    std::string decoded = ReadFile(fs::path(encoded).replace_extension(".decode-strict.expected"));
    ASSERT_EQ(decoded.substr(0, 3), "-1\n") << encoded << " is no HZ that Python accepts";
    decoded.erase(0, 3);
    const std::string original = ReadFile(input);
    EXPECT_TRUE(original.compare(0, decoded.size(), decoded) == 0) << encoded << " decodes to other text";
  }
}

}  // namespace
}  // namespace tavlin::testing
