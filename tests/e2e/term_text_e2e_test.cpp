// Text to the host from the real window of a port in another encoding (so in the ANSI emulation):
// 體, 堃 and 😀 typed with xdotool and pasted from X's CLIPBOARD, read at the far end of the line in
// GBK, Big5, UTF-8 and GB18030 bytes (what the encoding lacks as "?"); and xterm's keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

constexpr milliseconds Patience = 20s;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

struct TEncodingCase {
  const char* Name;
  std::vector<std::string> Sent;  // 體, 堃 and 😀 on the line
  std::string All() const { return Sent.empty() ? "" : Sent[0] + Sent[1] + Sent[2]; }
};

class TTermTextE2E : public ::testing::TestWithParam<TEncodingCase> {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    Dir = BinDir().parent_path() / "e2e-artifacts" / (name + "-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(Dir, ec);
    fs::create_directories(Dir / "work", ec);
    ASSERT_FALSE(ec) << ec.message();
    // The ANSI emulation, and no modem on the line: it is a board's console.
    WriteFile(Dir / "work" / "Tavlin.ini", "[Ports]\nCom1 Emulation=ansi\nCom1 Modem=none\n");
    ASSERT_TRUE(Desktop.Start(Dir)) << Desktop.Error();
    ASSERT_TRUE(Line.Ok());
    Tavlin = std::make_unique<TTavlinRun>(Desktop, Dir / "work", Line.SlavePath() + ",,," + GetParam().Name,
                                          TTavlinOptions{.Stderr = Dir / "tavlin.err"});
    ASSERT_TRUE(Tavlin->Process().Started()) << Tavlin->Process().Error();
    const auto main = Tavlin->WaitMainWindow(Patience);
    ASSERT_TRUE(main) << "no main window: " << ReadFile(Dir / "tavlin.err");
    Main = *main;
    Line.Drain(milliseconds(300));
    Line.ClearReceived();
  }

  void TearDown() override {
    const bool failed = HasFailure();
    if (failed && Desktop.Ok()) WriteFile(Dir / "line-from-tavlin.bin", Line.Received());
    Owner.reset();
    Tavlin.reset();
    Desktop.Stop();
    std::error_code ec;
    if (failed)
      std::cerr << "Logs of this run are in " << Dir.string() << "\n";
    else
      fs::remove_all(Dir, ec);
  }

  // The line gets exactly these bytes.
  void Expect(const std::string& step, const std::string& want) {
    WaitUntil(
        [&] {
          Line.Drain(milliseconds(10));
          return Line.Received().size() >= want.size();
        },
        Patience, 10ms);
    Line.Drain(milliseconds(100));
    EXPECT_EQ(Hex(Line.Received()), Hex(want)) << step;
    Line.ClearReceived();
  }

  // Another program owns CLIPBOARD with this text.
  void Offer(const std::string& text) {
    const fs::path file = Dir / "offer";
    WriteFile(file, text);
    Owner = std::make_unique<TChild>(
        std::vector<std::string>{"xclip", "-i", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING"},
        TSpawn{.Env = Desktop.ClientEnv(),
               .Stdin = file.string(),
               .Stdout = file.string() + ".out",
               .Stderr = file.string() + ".err"});
    ASSERT_TRUE(WaitUntil(
        [&] {
          const TRunResult r = RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"},
                                          {.Env = Desktop.ClientEnv()}, 10s);
          return r.Code == 0 && r.Out == text;
        },
        Patience, 100ms))
        << "xclip did not take the clipboard";
  }

  fs::path Dir;
  TDesktop Desktop;
  TPty Line;
  std::unique_ptr<TTavlinRun> Tavlin;
  std::unique_ptr<TChild> Owner;
  unsigned long Main = 0;
};

TEST_P(TTermTextE2E, TypedAndPastedCharactersReachTheHostInItsEncoding) {
  ASSERT_TRUE(Desktop.Focus(Main)) << Desktop.Error();
  // One at a time: xdotool types a character the keymap lacks by mapping a spare key to it for the
  // press, and a client that reads the press before the new mapping sees no character at all. Such a
  // press is typed again (the line has nothing of it then, so nothing is sent twice).
  const char* chars[] = {"體", "堃", "😀"};
  for (int i = 0; i < 3; ++i) {
    const std::string& want = GetParam().Sent[i];
    for (int attempt = 0; attempt < 5 && Line.Received().size() < want.size(); ++attempt) {
      ASSERT_TRUE(Desktop.Type(chars[i])) << Desktop.Error();
      WaitUntil(
          [&] {
            Line.Drain(milliseconds(10));
            return Line.Received().size() >= want.size();
          },
          3s, 10ms);
    }
    Expect(std::string("typed ") + chars[i], want);
  }
  ASSERT_NO_FATAL_FAILURE(Offer("體堃😀\n"));
  ASSERT_TRUE(Desktop.Focus(Main)) << Desktop.Error();
  ASSERT_TRUE(Desktop.Key("ctrl+shift+v")) << Desktop.Error();
  Expect("pasted", GetParam().All() + "\r");
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, TTermTextE2E,
    ::testing::Values(TEncodingCase{"gbk", {"\xf3\x77", "\x88\xd2", "?"}},
                      TEncodingCase{"big5", {"\xc5\xe9", "?", "?"}},
                      TEncodingCase{"utf-8", {"\xe9\xab\x94", "\xe5\xa0\x83", "\xf0\x9f\x98\x80"}},
                      TEncodingCase{"gb18030", {"\xf3\x77", "\x88\xd2", "\x94\x39\xfc\x36"}}),
    [](const auto& info) {
      std::string name = info.param.Name;
      std::erase(name, '-');
      return name;
    });

using TAnsiKeysE2E = TTermTextE2E;

TEST_P(TAnsiKeysE2E, XtermsKeysReachTheHost) {
  ASSERT_TRUE(Desktop.Focus(Main)) << Desktop.Error();
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Up", "\x1b[A"},           {"Left", "\x1b[D"},   {"F1", "\x1bOP"},
      {"F12", "\x1b[24~"},        {"Prior", "\x1b[5~"}, {"Next", "\x1b[6~"},
      {"Delete", "\x1b[3~"},      {"Home", "\x1b[H"},   {"alt+x", "\x1bx"},
      {"BackSpace", "\x7f"},      {"Return", "\r"},     {"ctrl+c", "\x03"},
      {"shift+Tab", "\x1b[Z"},    {"x", "x"},           {"Insert", "\x1b[2~"},
      {"End", "\x1b[F"},          {"F10", "\x1b[21~"},  {"ctrl+Up", "\x1b[1;5A"},
      {"shift+F5", "\x1b[15;2~"}, {"Tab", "\t"},        {"Escape", "\x1b"},
  };
  for (const auto& [key, bytes] : keys) {
    ASSERT_TRUE(Desktop.Key(key)) << Desktop.Error();
    Expect(key, bytes);
  }
  ASSERT_TRUE(Desktop.Key("KP_Add")) << Desktop.Error();
  Expect("the keypad's + in numeric mode", "+");
  // The host asks for application cursor keys and keypad: the arrows and the keypad follow.
  ASSERT_TRUE(Line.WriteAll("\x1b[?1h\x1b="));
  ASSERT_TRUE(Line.WaitAllRead(Patience));
  ASSERT_TRUE(Desktop.Key("Up")) << Desktop.Error();
  Expect("Up in application mode", "\x1bOA");
  ASSERT_TRUE(Desktop.Key("KP_Add")) << Desktop.Error();
  Expect("the keypad's + in application mode", "\x1bOk");
}

INSTANTIATE_TEST_SUITE_P(Utf8, TAnsiKeysE2E, ::testing::Values(TEncodingCase{"utf-8", {}}),
                         [](const auto&) { return std::string("utf8"); });

}  // namespace
}  // namespace tavlin::testing
