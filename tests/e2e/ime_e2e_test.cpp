// Typing Chinese through a real input method, as a person does: fcitx5 (and ibus) with pinyin on a
// private X server and D-Bus session, keys from xdotool, and the bytes read at the far end of the
// line. In each input mode: ASCII with the engine off, a committed word, punctuation, Escape,
// BackSpace and Return during composition, the pre-edit shown at the caret and gone again, and a
// character GB2312 lacks (nothing sent, the bell).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "tests/support/bell_watch.h"
#include "tests/support/desktop.h"
#include "tests/support/input_method.h"
#include "tests/support/pty.h"
#include "tests/support/screen_model.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

// Generous: the suites also run side by side and under the sanitizers; a healthy run meets each
// condition well within a second.
constexpr milliseconds Patience = 20s;

struct TMode {
  const char* Name;
  const char* MenuKey;  // in Input Mode
  bool Hz;              // ASCII as full-width GB2312 in 7-bit form, Chinese with bit 7 cleared
  std::string AfterReturn;
};
const TMode Modes[] = {
    {"Off HZ", "o", false, "\r"},
    {"HZ on", "h", true, "\r"},
    {"Auto HZ", "a", true, "\r~{"},
};

struct TCase {
  const char* Name;
  bool EngineOn;
  std::vector<std::string> Keys;  // xdotool key names
  std::string OffHz, Hz;          // the bytes on the line
  int Bells = 0;
};

std::vector<std::string> Letters(const std::string& word) {
  std::vector<std::string> keys;
  for (char c : word) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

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

class TImeE2E : public ::testing::TestWithParam<TInputMethodKind> {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    // The process id too: a run of the suite may go on beside another run of the same test.
    Dir = BinDir().parent_path() / "e2e-artifacts" / (name + "-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(Dir, ec);
    fs::create_directories(Dir / "work", ec);
    ASSERT_FALSE(ec) << "cannot make " << Dir << ": " << ec.message();
    Method = std::make_unique<TInputMethod>(GetParam());
    const std::string missing = Method->Missing();
    ASSERT_EQ(missing, "") << "not installed: scripts/setup installs it";

    ASSERT_TRUE(Desktop.Start(Dir)) << Desktop.Error();
    ASSERT_TRUE(Bells.Start(Desktop.Display())) << Bells.Error();
    ASSERT_TRUE(Method->Start(Desktop, Dir, Patience)) << Method->Error();
    ASSERT_TRUE(Line.Ok());
    std::vector<std::string> env = Method->ClientEnv();
    // Built with the sanitizers: whole stacks for each allocation, so that the suppression of what
    // the input method's plugin leaks (tests/lsan-suppressions.txt) finds the plugin in them; the
    // quick unwinder stops at the first frame of a library built without frame pointers.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                  "fast_unwind_on_malloc=0");
    Tavlin = std::make_unique<TTavlinRun>(Desktop, Dir / "work", Line.SlavePath(),
                                          TTavlinOptions{.Env = env, .Stderr = Dir / "tavlin.err"});
    ASSERT_TRUE(Tavlin->Process().Started()) << Tavlin->Process().Error();
    const auto main = Tavlin->WaitMainWindow(Patience);
    ASSERT_TRUE(main) << "no main window: " << ReadFile(Dir / "tavlin.err");
    Main = *main;
    // The modem's initial sequence first; then the line is ours.
    ASSERT_TRUE(Line.WaitFor("ATZ\r", Patience)) << "got " << Hex(Line.Received());
    Line.ClearReceived();
    ASSERT_TRUE(Method->WaitFocusedClient(Patience)) << Method->Error() << "\n" << Method->Log();
    std::string why;
    ASSERT_TRUE(WaitUntil([&] { return MeasureView(Shot("start"), 30, Cells, why); }, Patience)) << why;
  }

  void TearDown() override {
    const bool failed = HasFailure();
    if (failed && Desktop.Ok()) {
      Desktop.ShotRoot((Dir / "zz-desktop-at-end.ppm").string());
      WriteFile(Dir / "line-from-tavlin.bin", Line.Received());
    }
    Tavlin.reset();
    if (Method) Method->Stop();
    Bells.Stop();
    Desktop.Stop();
    std::error_code ec;
    if (failed) {
      std::cerr << "Screenshots and logs of this run are in " << Dir.string() << "\n";
    } else {
      fs::remove_all(Dir, ec);
    }
  }

  TImage Shot(const std::string& label) {
    return Desktop.Shot(Main, (Dir / ("shot-" + std::to_string(++Shots) + "-" + label + ".ppm")).string());
  }

  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) ASSERT_TRUE(Desktop.Key(k)) << Desktop.Error();
  }

  // Input Mode > the item: the menu waited for before its item is chosen, so no key goes astray.
  void ChooseMode(const TMode& mode) {
    ASSERT_TRUE(Method->SwitchOff(Patience)) << Method->Error();
    const auto before = Desktop.VisibleWindows();
    auto popupOpen = [&] {
      for (const TWindowInfo& w : Desktop.VisibleWindows()) {
        bool old = false;
        for (const TWindowInfo& b : before) old = old || b.Id == w.Id;
        if (!old) return true;
      }
      return false;
    };
    ASSERT_TRUE(Desktop.Focus(Main)) << Desktop.Error();
    ASSERT_TRUE(Desktop.Key("alt+i")) << Desktop.Error();
    ASSERT_TRUE(WaitUntil(popupOpen, Patience)) << "the Input Mode menu did not open";
    ASSERT_TRUE(Desktop.Key(mode.MenuKey)) << Desktop.Error();
    ASSERT_TRUE(WaitUntil([&] { return !popupOpen(); }, Patience)) << "the Input Mode menu did not close";
    if (mode.AfterReturn.size() > 1) {
      ASSERT_NO_FATAL_FAILURE(Expect("choosing Auto HZ", "~{"));
    }
  }

  // The line gets exactly these bytes, then the Return that closes every step: nothing more,
  // nothing less, nothing before it. A step that must send nothing is seen through the Return.
  void Expect(const std::string& step, const std::string& bytes, const std::string& closing = {}) {
    const std::string want = bytes + closing;
    const bool got = WaitUntil(
        [&] {
          Line.Drain(milliseconds(10));
          return Line.Received().size() >= want.size() &&
                 Line.Received().compare(Line.Received().size() - closing.size(), closing.size(), closing) ==
                     0;
        },
        Patience, 10ms);
    EXPECT_TRUE(got) << step << ": the line got only " << Hex(Line.Received());
    EXPECT_EQ(Hex(Line.Received()), Hex(want)) << step;
    Line.ClearReceived();
  }

  // Pixels that differ from the background in one pixel row of a run of cells.
  int InkInRow(const TImage& shot, int row, int col, int cells, int y) const {
    int n = 0;
    const int py = Cells.Top + row * Cells.CharHeight + y;
    for (int x = Cells.Left + col * Cells.CharWidth; x < Cells.Left + (col + cells) * Cells.CharWidth; ++x) {
      const TRgb& p = shot.At(x, py);
      n += std::abs(p.R - Cells.Background.R) + std::abs(p.G - Cells.Background.G) +
               std::abs(p.B - Cells.Background.B) >
           96;
    }
    return n;
  }

  // The pre-edit over the cells at the caret, underlined; gone after Escape, with the cells beneath
  // as they were. The host's text lies under it (the caret at column 0, after a carriage return).
  void CheckPreedit(const TMode& mode) {
    SCOPED_TRACE(mode.Name);
    TImage before;
    ASSERT_TRUE(WaitUntil(
        [&] {
          before = Shot("before-preedit");
          return Ink(before, Cells, 0, 1, 9, false) > 0;
        },
        Patience))
        << "the host's text never showed";
    ASSERT_TRUE(Method->SwitchOn(Patience)) << Method->Error();
    ASSERT_NO_FATAL_FAILURE(Keys(Letters("zhong")));
    TImage during;
    const bool shown = WaitUntil(
        [&] {
          during = Shot("preedit");
          // Underlined from the caret on, over its first two cells at least (fcitx5 shows the letters,
          // ibus the first candidate, 中), and the cells past it as they were.
          return InkInRow(during, 0, 0, 2, Cells.CharHeight - 2) == 2 * Cells.CharWidth &&
                 CellPixels(during, Cells, 0, 1, 1) != CellPixels(before, Cells, 0, 1, 1) &&
                 CellPixels(during, Cells, 0, 7, 8) == CellPixels(before, Cells, 0, 7, 8);
        },
        Patience, 60ms);
    EXPECT_TRUE(shown) << "the pre-edit never showed at the caret, underlined";
    ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
    // The caret blinks in column 0: the cells after it are compared.
    const bool gone = WaitUntil(
        [&] {
          return CellPixels(Shot("preedit-gone"), Cells, 0, 1, 15) == CellPixels(before, Cells, 0, 1, 15);
        },
        Patience, 60ms);
    EXPECT_TRUE(gone) << "the cells did not come back as they were after Escape";
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    Expect("the pre-edit and Escape", "", mode.AfterReturn);
  }

  fs::path Dir;
  TDesktop Desktop;
  TBellWatch Bells;
  std::unique_ptr<TInputMethod> Method;
  TPty Line;
  std::unique_ptr<TTavlinRun> Tavlin;
  unsigned long Main = 0;
  TCellGeometry Cells;
  int Shots = 0;
};

TEST_P(TImeE2E, EachInputModeSendsWhatThePinyinEngineCommits) {
  const TInputMethod::TOutsideGb2312 outside = Method->OutsideGb2312();
  struct {
    std::string OffHz, Hz;
  } kept;
  if (!outside.Kept.empty()) {  // 中, the one character the input methods keep
    ASSERT_EQ(outside.Kept, "\xe4\xb8\xad");
    kept = {"\xd6\xd0", "VP"};
  }
  const std::vector<TCase> cases = {
      {"ASCII with the engine off", false, {"A", "b", "space", "1"}, "Ab 1", "#A#b!!#1"},
      {"a committed word", true, Letters("zhongwen") + std::vector<std::string>{"space"}, "\xd6\xd0\xce\xc4",
       "VPND"},
      {"punctuation", true, {"comma", "period"}, "\xa3\xac\xa1\xa3", "#,!#"},
      {"Escape during composition", true, Letters("zhong") + std::vector<std::string>{"Escape"}, "", ""},
      {"BackSpace during composition", true,
       Letters("zhongwenn") + std::vector<std::string>{"BackSpace", "space"}, "\xd6\xd0\xce\xc4", "VPND"},
      {"Return during composition", true, Letters("zhongwen") + std::vector<std::string>{"Return"},
       "zhongwen", "#z#h#o#n#g#w#e#n"},
      {"a character GB2312 lacks", true, outside.Keys, kept.OffHz, kept.Hz, 1},
  };
  // The host's text, for the pre-edit to lie over; the cursor back at column 0.
  ASSERT_TRUE(Line.WriteAll("0123456789abcdef\r"));
  int bells = Bells.Bells();
  for (const TMode& mode : Modes) {
    SCOPED_TRACE(mode.Name);
    ASSERT_NO_FATAL_FAILURE(ChooseMode(mode));
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      ASSERT_TRUE(c.EngineOn ? Method->SwitchOn(Patience) : Method->SwitchOff(Patience)) << Method->Error();
      ASSERT_NO_FATAL_FAILURE(Keys(c.Keys));
      ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
      Expect(c.Name, mode.Hz ? c.Hz : c.OffHz, mode.AfterReturn);
      if (c.Bells > 0) {
        bells += c.Bells;
        EXPECT_TRUE(WaitUntil([&] { return Bells.Bells() >= bells; }, Patience)) << "no bell";
      }
      EXPECT_EQ(Bells.Bells(), bells) << "a bell where none belongs, or more than one";
    }
    ASSERT_NO_FATAL_FAILURE(CheckPreedit(mode));
  }
  // With the input method's plugin loaded the program still ends cleanly (and, built with the
  // sanitizers, leak-free).
  ASSERT_TRUE(Method->SwitchOff(Patience)) << Method->Error();
  EXPECT_EQ(Tavlin->Quit(Patience), std::optional<int>(0)) << ReadFile(Dir / "tavlin.err");
}

INSTANTIATE_TEST_SUITE_P(InputMethods, TImeE2E,
                         ::testing::Values(TInputMethodKind::Fcitx5, TInputMethodKind::IBus),
                         [](const auto& info) {
                           return std::string(info.param == TInputMethodKind::Fcitx5 ? "Fcitx5" : "IBus");
                         });

}  // namespace
}  // namespace tavlin::testing
