// Selection, Copy and Paste as a user has them on X: drags, double and triple clicks with the real
// mouse, what was copied read back from X's CLIPBOARD and PRIMARY with xclip, and pastes from
// them reaching the far end of the line in each input mode's bytes.
#include <algorithm>

#include "tests/e2e/tavlin_session.h"
#include "tests/support/files.h"

namespace tavlin::testing {
namespace {

class TClipboardE2E : public TTavlinSession {
 protected:
  // The pixel in the middle of the left half of a cell of the view.
  int X(int col) const { return Cells.Left + col * Cells.CharWidth + Cells.CharWidth / 4; }
  int Y(int row) const { return Cells.Top + row * Cells.CharHeight + Cells.CharHeight / 2; }
  std::string Win() const { return std::to_string(Main); }

  void Drag(int row1, int col1, int row2, int col2) {
    ASSERT_TRUE(
        Desktop.Xdo({"mousemove", "--window", Win(), std::to_string(X(col1)), std::to_string(Y(row1)),
                     "mousedown", "1", "sleep", "0.05", "mousemove", "--window", Win(),
                     std::to_string(X(col2)), std::to_string(Y(row2)), "sleep", "0.05", "mouseup", "1"}))
        << Desktop.Error();
  }
  void Clicks(int row, int col, int count) {
    // Apart from the clicks before, so that they do not count as one series.
    ASSERT_TRUE(Desktop.Xdo({"sleep", "0.6", "mousemove", "--window", Win(), std::to_string(X(col)),
                             std::to_string(Y(row)), "click", "--repeat", std::to_string(count), "--delay",
                             "60", "1"}))
        << Desktop.Error();
  }
  // What X holds in the selection ("primary" or "clipboard"), waited for until it is `want`.
  std::string WaitSelection(const std::string& selection, const std::string& want) {
    std::string seen;
    WaitUntil(
        [&] {
          const TRunResult r = RunProgram({"xclip", "-o", "-selection", selection, "-t", "UTF8_STRING"},
                                          {.Env = Desktop.ClientEnv()}, 10s);
          seen = r.Code == 0 ? r.Out : "(xclip: " + r.Err + ")";
          return seen == want;
        },
        Patience, 100ms);
    return seen;
  }
  // Another program owns the selection with this text, as long as the test runs.
  void Offer(const std::string& selection, const std::string& text) {
    const std::string file = Dir() + "/offer-" + selection + "-" + std::to_string(++Offers);
    WriteFile(file, text);
    Owners.push_back(std::make_unique<TChild>(
        std::vector<std::string>{"xclip", "-i", "-quiet", "-selection", selection, "-t", "UTF8_STRING"},
        TSpawn{.Env = Desktop.ClientEnv(), .Stdin = file, .Stdout = file + ".out", .Stderr = file + ".err"}));
    ASSERT_EQ(WaitSelection(selection, text), text) << "xclip did not take the selection";
  }
  // A stored line as a person reads it, by Python's "hz" codec: delimiters gone, Chinese decoded,
  // trailing blanks removed.
  static std::string AsShown(const std::string& stored) {
    const TRunResult r = RunProgram({"python3", "-c",
                                     "import sys; t = sys.stdin.buffer.read().decode('hz').rstrip(' '); "
                                     "sys.stdout.buffer.write(t.encode())"},
                                    {}, 10s, stored);
    EXPECT_EQ(r.Code, 0) << r.Err;
    return r.Out;
  }
  // The row of the model whose stored text holds `text`, and the column where it starts.
  std::pair<int, int> Find(const std::string& text) {
    const TScreenModel model = Model();
    for (int row = 0; row < static_cast<int>(model.Lines.size()); ++row)
      if (auto col = model.Lines[row].Text.find(text); col != std::string::npos)
        return {row, static_cast<int>(col)};
    return {-1, -1};
  }
  void Paste(const std::function<void()>& how, const std::string& bytes) {
    const std::string before = HostRecord();
    how();
    ASSERT_TRUE(WaitRecordSize(before.size() + bytes.size()));
    EXPECT_EQ(HostRecord().substr(before.size()), bytes);
    WaitHostQuiet();
  }

  int Offers = 0;
  std::vector<std::unique_ptr<TChild>> Owners;
};

TEST_F(TClipboardE2E, DragsAndClicksSelectAndCopyGivesTheTextAsShownInHzOn) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  // The host echoes what is typed: a line of HZ and ASCII on the screen.
  FocusMain();
  ASSERT_TRUE(Desktop.Type("~{VPND~} copy me")) << Desktop.Error();
  ASSERT_TRUE(WaitUntil([&] { return Find("~{VPND~} copy me").first >= 0; }, Patience));
  WaitHostQuiet();
  const auto [row, col] = Find("~{VPND~} copy me");
  ASSERT_LT(row, Cells.Rows) << "the line is not in the first view";

  // A drag from the front delimiter to the end: Chinese decoded, the delimiters left out.
  Drag(row, col, row, col + 16);
  EXPECT_EQ(WaitSelection("primary", "中文 copy me"), "中文 copy me");
  // Ctrl+Shift+C copies it; the host gets nothing for it.
  const std::string record = HostRecord();
  ASSERT_TRUE(Desktop.Key("ctrl+shift+c")) << Desktop.Error();
  EXPECT_EQ(WaitSelection("clipboard", "中文 copy me"), "中文 copy me");
  // A drag that starts in the middle of 中 still takes it whole.
  Drag(row, col + 3, row, col + 6);
  EXPECT_EQ(WaitSelection("primary", "中文"), "中文");

  // Double-click: the word under the pointer; triple-click: the line, trailing blanks removed.
  Clicks(row, col + 14, 2);
  EXPECT_EQ(WaitSelection("primary", "me"), "me");
  Clicks(row, col + 4, 2);
  EXPECT_EQ(WaitSelection("primary", "中文"), "中文");
  const std::string line = AsShown(Model().Lines[row].Text);
  ASSERT_NE(line.find("中文 copy me"), std::string::npos) << line;
  Clicks(row, col + 12, 3);
  EXPECT_EQ(WaitSelection("primary", line), line);
  // The menu's Copy.
  ASSERT_NO_FATAL_FAILURE(ChooseMenu("alt+s", "o"));
  EXPECT_EQ(WaitSelection("clipboard", line), line);
  // Over two lines: joined by a line feed.
  Drag(row - 2, 0, row, col + 16);
  const std::string lines =
      AsShown(Model().Lines[row - 2].Text) + "\n" + AsShown(Model().Lines[row - 1].Text) + "\n" + line;
  EXPECT_EQ(WaitSelection("primary", lines), lines);
  EXPECT_EQ(HostRecord(), record) << "selecting and copying sent something";
}

TEST_F(TClipboardE2E, PastesReachTheHostInEachInputModesBytes) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  FocusMain();
  ASSERT_NO_FATAL_FAILURE(Offer("clipboard", "a~b 中文\nnext"));
  // Off HZ: GB2312's 8-bit pairs; each line end a CR.
  Paste([&] { ASSERT_TRUE(Desktop.Key("ctrl+shift+v")) << Desktop.Error(); }, "a~b \xd6\xd0\xce\xc4\rnext");
  // HZ on: RFC 1843 HZ.
  RightClick();
  Paste([&] { ASSERT_TRUE(Desktop.Key("shift+Insert")) << Desktop.Error(); }, "a~~b ~{VPND~}\rnext");
  // Auto HZ: HZ too, and no "~{" after the pasted CR.
  ASSERT_NO_FATAL_FAILURE(ChooseMenu("alt+i", "a"));
  ASSERT_TRUE(WaitRecordEndsWith("~{"));
  Paste([&] { ASSERT_NO_FATAL_FAILURE(ChooseMenu("alt+s", "p")); }, "a~~b ~{VPND~}\rnext");
  // The middle button pastes PRIMARY.
  ASSERT_NO_FATAL_FAILURE(Offer("primary", "文 x"));
  Paste([&] { ASSERT_TRUE(Desktop.Click(Main, X(40), Y(Cells.Rows - 2), 2)) << Desktop.Error(); },
        "~{ND~} x");
  // Ctrl with a letter still sends its control code.
  Paste([&] { ASSERT_TRUE(Desktop.Key("ctrl+c")) << Desktop.Error(); }, "\x03");
}

TEST_F(TClipboardE2E, AMegabytePasteArrivesWholeAndInOrderWithTypingAfterIt) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  FocusMain();
  std::string text, bytes;
  for (int i = 0; text.size() < (1u << 20); ++i) {
    text += "paste line " + std::to_string(i) + " ~{ 中文\n";
    bytes += "paste line " + std::to_string(i) + " ~{ \xd6\xd0\xce\xc4\r";
  }
  ASSERT_NO_FATAL_FAILURE(Offer("clipboard", text));
  const std::string before = HostRecord();
  ASSERT_TRUE(Desktop.Key("ctrl+shift+v")) << Desktop.Error();
  // A paste this large asks first; Yes is the default button.
  ASSERT_NE(WaitDialog("Paste"), 0u);
  ASSERT_TRUE(Desktop.Key("Return")) << Desktop.Error();
  WaitDialogGone("Paste");
  FocusMain();
  ASSERT_TRUE(Desktop.Type("Z")) << Desktop.Error();
  ASSERT_TRUE(WaitRecordSize(before.size() + bytes.size() + 1, 120s))
      << "the host got " << HostRecord().size() - before.size();
  const std::string got = HostRecord().substr(before.size());
  ASSERT_EQ(got.size(), bytes.size() + 1);
  EXPECT_TRUE(got == bytes + "Z") << "the paste came out of order or changed";
  EXPECT_TRUE(Terminal().Running());
}

// Text from a web page may hide an escape sequence, a Ctrl-C or a Ctrl-D: they reach the host as
// blanks, tab and line ends as they are.
TEST_F(TClipboardE2E, ControlCharactersInAPasteArriveAsBlanks) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  ASSERT_NO_FATAL_FAILURE(Offer("clipboard", "echo \x1b[31mred\x03\x04\x7f x\tend\n"));
  FocusMain();
  Paste([&] { ASSERT_TRUE(Desktop.Key("ctrl+shift+v")) << Desktop.Error(); }, "echo  [31mred    x\tend\r");
}

// A large paste in flight stops at Escape: the host gets a part of it, never the Escape, and then
// what was typed after the stop.
TEST_F(TClipboardE2E, EscapeStopsALargePasteAndIsNotSent) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  std::string text;
  for (int i = 0; text.size() < (8u << 20); ++i) text += "paste line " + std::to_string(i) + "\n";
  ASSERT_NO_FATAL_FAILURE(Offer("clipboard", text));
  FocusMain();
  const std::string before = HostRecord();
  ASSERT_TRUE(Desktop.Key("ctrl+shift+v")) << Desktop.Error();
  ASSERT_NE(WaitDialog("Paste"), 0u);
  ASSERT_TRUE(Desktop.Key("Return")) << Desktop.Error();
  WaitDialogGone("Paste");
  FocusMain();
  ASSERT_TRUE(WaitRecordSize(before.size() + 1000));
  ASSERT_TRUE(Desktop.Key("Escape")) << Desktop.Error();
  ASSERT_TRUE(Desktop.Type("Z")) << Desktop.Error();
  ASSERT_TRUE(WaitRecordEndsWith("Z"));
  WaitHostQuiet();
  const std::string got = HostRecord().substr(before.size());
  EXPECT_LT(got.size(), text.size()) << "the whole paste went";
  EXPECT_EQ(got.find('\x1b'), std::string::npos);
  EXPECT_EQ(got.back(), 'Z');
  // What went is the paste's start, cut at the stop, with nothing else in between.
  std::string sent = text.substr(0, got.size() - 1);
  std::replace(sent.begin(), sent.end(), '\n', '\r');
  EXPECT_TRUE(got.substr(0, got.size() - 1) == sent) << "the paste's part came changed";
}

}  // namespace
}  // namespace tavlin::testing
