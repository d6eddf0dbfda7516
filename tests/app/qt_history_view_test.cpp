// The history window on Qt, offscreen: its text after each update (lines dropped at the front, new
// ones after the history, the screen replaced), following the end only while at the bottom, Ctrl+F
// and Enter finding text round the end, selecting by keyboard and mouse, Ctrl+C copying the
// selection, and its Save button; the store the lines are kept in.
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <deque>

#include "platform/qt/qt_history_view.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

// Drives the history window through its view object and checks what its widgets then hold. A test
// hands Update a count of dropped lines, new history lines and a whole screen, and reads the
// result back from the text widget, the scroll bar, the clipboard or this client's counter. The
// view keeps its history between calls, so the order of updates within a test matters.
struct TCountingClient final : IHistoryClient {
  int Saves = 0;
  void SaveHistoryAs() override { ++Saves; }
};

// Both ends are included: Numbered("n", 1, 500) gives 500 lines, n1 to n500.
std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

std::string Joined(const std::vector<std::vector<std::string>>& parts) {
  std::string s;
  // A flag, not a test for an empty s: when the first line is itself empty, as in {"", "h3"}, the
  // result must still be "\nh3".
  bool first = true;
  for (const auto& part : parts)
    for (const auto& line : part) {
      if (!first) s += '\n';
      s += line;
      first = false;
    }
  return s;
}

class QtHistoryView : public ::testing::Test {
 protected:
  std::string Text() const { return View.Window()->Text()->PlainText().toStdString(); }
  QApplication& App = TestApp();  // before the window
  TCountingClient Client;
  TQtHistoryView View{Client, nullptr};
};

TEST_F(QtHistoryView, EachUpdateLeavesTheHistoryThenTheScreen) {
  struct TStep {
    std::size_t Dropped;
    std::vector<std::string> Added, Screen;
    std::vector<std::vector<std::string>> Text;
  };
  const std::vector<std::string> screenA = {"中文 a", "", "end a"}, screenB = {"b", ""};
  // The steps build on one another. Step 1 leaves h1, "", h3 as history; step 2 drops one line and
  // adds h4, leaving "", h3, h4; step 3 drops all three and adds h5, h6. The last step keeps only
  // n500 of 500 lines and has an empty screen, so no line end may trail.
  const std::vector<TStep> steps = {
      {0, {}, screenA, {screenA}},
      {0, {"h1", "", "h3"}, screenA, {{"h1", "", "h3"}, screenA}},
      {1, {"h4"}, screenB, {{"", "h3", "h4"}, screenB}},
      {3, {"h5", "h6"}, screenB, {{"h5", "h6"}, screenB}},
      {2, {}, screenA, {screenA}},
      {0, Numbered("n", 1, 500), screenB, {Numbered("n", 1, 500), screenB}},
      {499, {}, {}, {{"n500"}}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    View.Update(steps[i].Dropped, steps[i].Added, steps[i].Screen);
    EXPECT_EQ(Text(), Joined(steps[i].Text));
  }
}

TEST_F(QtHistoryView, FollowsNewLinesOnlyWhileAtTheBottom) {
  View.Show();
  View.Update(0, Numbered("line ", 1, 400), {"screen"});
  QScrollBar* bar = View.Window()->Text()->verticalScrollBar();
  // Without a range to scroll, value and maximum would both be 0 and the check for following would
  // prove nothing.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  View.Update(0, Numbered("more ", 1, 100), {"screen"});
  EXPECT_EQ(bar->value(), bar->maximum()) << "at the bottom, it follows";
  bar->setValue(10);
  // Nothing is dropped here, so position 10 still stands for the same line afterwards.
  View.Update(0, Numbered("again ", 1, 100), {"screen"});
  EXPECT_EQ(bar->value(), 10) << "scrolled up, it stays where the user is";
}

TEST_F(QtHistoryView, CtrlFFindsTextRoundTheEndAndCtrlCCopiesIt) {
  View.Show();
  View.Update(0, {"alpha", "\xE4\xB8\xAD\xE6\x96\x87 here", "beta"}, {"alpha again"});
  TQtHistoryWindow* win = View.Window();
  QApplication::setActiveWindow(win);
  QTest::keyClick(win->Text(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(win->FindField()->isVisible());
  win->FindField()->setText(QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"));  // as an input method would
  QTest::keyClick(win->FindField(), Qt::Key_Return);
  EXPECT_EQ(win->Text()->SelectedText().toStdString(), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(win->Text()->Cursor().Line, 1);
  // alpha twice: the second, then round to the first; Shift+Enter goes back.
  win->FindField()->setText("alpha");
  QTest::keyClick(win->FindField(), Qt::Key_Return);
  EXPECT_EQ(win->Text()->Cursor().Line, 3);
  QTest::keyClick(win->FindField(), Qt::Key_Return);
  EXPECT_EQ(win->Text()->Cursor().Line, 0);
  QTest::keyClick(win->FindField(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(win->Text()->Cursor().Line, 3);
  EXPECT_FALSE(win->Find("nowhere"));
  QTest::keyClick(win->FindField(), Qt::Key_Escape);
  EXPECT_FALSE(win->FindField()->isVisible());
  // What is selected is copied as it reads.
  win->Find("\xE4\xB8\xAD\xE6\x96\x87 here");
  QTest::keyClick(win->Text(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "\xE4\xB8\xAD\xE6\x96\x87 here");
}

TEST_F(QtHistoryView, TheKeyboardAndTheMouseSelectAcrossLinesAndCtrlCCopies) {
  View.Show();
  View.Update(0, {"first line", "\xE4\xB8\xAD\xE6\x96\x87 second"}, {"third", ""});
  TQtHistoryText* text = View.Window()->Text();
  QApplication::setActiveWindow(View.Window());
  text->setFocus();
  QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(text, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(text, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(text->SelectedText().toStdString(), "first line\n\xE4\xB8\xAD\xE6\x96\x87 second");
  QTest::keyClick(text, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "first line\n\xE4\xB8\xAD\xE6\x96\x87 secon");
  // A drag from the start of the second line to past the end of the third.
  const int lh = text->fontMetrics().lineSpacing();
  QTest::mousePress(text->viewport(), Qt::LeftButton, {}, QPoint(1, lh + lh / 2));
  QTest::mouseMove(text->viewport(), QPoint(text->viewport()->width() - 2, 2 * lh + lh / 2));
  QTest::mouseRelease(text->viewport(), Qt::LeftButton, {},
                      QPoint(text->viewport()->width() - 2, 2 * lh + lh / 2));
  EXPECT_EQ(text->SelectedText().toStdString(), "\xE4\xB8\xAD\xE6\x96\x87 second\nthird");
  // Lines going at the front leave the selection on what is left of its text.
  QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(text, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(text, Qt::Key_End, Qt::ShiftModifier);
  View.Update(1, {"fourth"}, {"third", ""});
  EXPECT_EQ(text->SelectedText().toStdString(), "\xE4\xB8\xAD\xE6\x96\x87 second");
  QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(text->SelectedText().toStdString(), "\xE4\xB8\xAD\xE6\x96\x87 second\nfourth\nthird\n");
}

// The lines' store against a plain list of lines, through drops that let go of the dropped bytes.
TEST(HistoryLineStore, KeepsEveryLineThroughAppendsAndDropsAtTheFront) {
  TLineStore store;
  std::deque<std::string> model;
  int next = 0;
  const std::vector<std::pair<int, int>> steps = {{10, 3},   {5000, 4000}, {3000, 0},
                                                  {0, 3000}, {9000, 9000}, {20, 100}};
  for (const auto& [add, drop] : steps) {
    for (int i = 0; i < add; ++i, ++next) {
      const std::string line = next % 7 == 0 ? "" : "line " + std::to_string(next) + " \xE4\xB8\xAD";
      store.Append(line);
      model.push_back(line);
    }
    store.DropFront(static_cast<std::size_t>(drop));
    for (int i = 0; i < drop && !model.empty(); ++i) model.pop_front();
    ASSERT_EQ(store.Count(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(store.At(i), model[i]) << i;
  }
  EXPECT_EQ(store.MostColumns(), static_cast<int>(std::string("line 12345 ").size()) + 2);
}

TEST_F(QtHistoryView, SaveAsksTheTerminalAndClosingHidesTheWindow) {
  View.Show();
  EXPECT_TRUE(View.Visible());
  EXPECT_EQ(View.Window()->SaveButton()->text().toStdString(), "Save as UTF-8 ...");
  QTest::mouseClick(View.Window()->SaveButton(), Qt::LeftButton);
  EXPECT_EQ(Client.Saves, 1);
  View.Window()->close();
  EXPECT_FALSE(View.Visible());
  // Closing must leave the view usable, since the same object is shown again.
  View.Show();
  EXPECT_TRUE(View.Visible());
}

}  // namespace
}  // namespace tavlin::testing
