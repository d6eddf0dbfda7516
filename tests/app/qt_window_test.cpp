// The window on Qt, offscreen: what the screen shows in pixels, keys reaching the port, the menu,
// the scroll bars, and the merged scrolling of a poll.
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <chrono>
#include <cmath>

#include "platform/chinese_text.h"
#include "platform/qt/qt_framebuffer.h"
#include "platform/qt/qt_keys.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

// "~{" then the GB2312 characters B2E2 CAD4 (测试) in 7-bit HZ form, then "~}".
constexpr std::string_view HzLine = "~{2bJT~}ok";

TEST_F(QtWindowTest, TheWindowHasItsCaptionMenuScrollBarsAndACell) {
  EXPECT_EQ(Host->FrameWindow()->windowTitle(), "Tavlin 1.5 for Ost");
  EXPECT_GT(W0(), 0);
  EXPECT_GT(H0(), 4);
  QMenuBar* bar = Host->FrameWindow()->menuBar();
  QStringList titles;
  for (QAction* a : bar->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"&Communication", "&Screen", "&HZ delimiter", "&Input Mode", "&Transfer"}));
  auto* right = qobject_cast<QMenuBar*>(bar->cornerWidget(Qt::TopRightCorner));
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(right->actions().size(), 1);
  EXPECT_EQ(right->actions()[0]->text(), "&Help");
  EXPECT_GT(right->mapTo(Host->FrameWindow(), QPoint(0, 0)).x(),
            bar->actionGeometry(bar->actions().last()).right())
      << "Help sits right of the other pop-ups";
  EXPECT_TRUE(Host->Bar(SB_HORZ)->isVisible());
  EXPECT_TRUE(Host->Bar(SB_VERT)->isVisible());
  EXPECT_EQ(Host->Bar(SB_HORZ)->maximum(), 80);
  EXPECT_EQ(Host->Bar(SB_VERT)->maximum(), 60 - Host->View()->height() / H0());
}

TEST_F(QtWindowTest, AMenuItemReachesItsCommand) {
  QMenuBar* bar = Host->FrameWindow()->menuBar();
  ASSERT_GE(bar->actions().size(), 4);
  QAction* input = bar->actions()[3];
  QAction* hzOn = nullptr;
  for (QAction* a : input->menu()->actions())
    if (a->text() == "&HZ on") hzOn = a;
  ASSERT_NE(hzOn, nullptr);
  hzOn->trigger();
  EXPECT_FALSE(Input().HzOff);
}

TEST_F(QtWindowTest, TheEncodingPopupWithinCommunicationChecksTheOneInUse) {
  QMenu* communication = Host->FrameWindow()->menuBar()->actions()[0]->menu();
  QMenu* encoding = nullptr;
  for (QAction* a : communication->actions())
    if (a->text() == "E&ncoding") encoding = a->menu();
  ASSERT_NE(encoding, nullptr);
  auto item = [encoding](const QString& text) -> QAction* {
    for (QAction* a : encoding->actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  QAction* gb2312 = item("&GB2312");
  QAction* gbk = item("GB&K");
  ASSERT_TRUE(gb2312 && gbk);
  EXPECT_TRUE(gb2312->isChecked());
  EXPECT_FALSE(gbk->isChecked());
  gbk->trigger();
  EXPECT_TRUE(gbk->isChecked());
  EXPECT_FALSE(gb2312->isChecked());
  // The item in use clicked again stays checked: the mark is the window's, not the click's.
  gbk->trigger();
  EXPECT_TRUE(gbk->isChecked());
  gb2312->trigger();
  EXPECT_TRUE(gb2312->isChecked());
}

TEST_F(QtWindowTest, HzTextIsDrawnAsChineseGlyphsAndDelimitersFollowTheMode) {
  Receive(std::string(HzLine));
  TChineseTextDrawer& d = Drawer();
  const QImage* ce = d.Pair(0xB2, 0xE2);
  const QImage* shi = d.Pair(0xCA, 0xD4);
  ASSERT_TRUE(ce && shi);
  EXPECT_FALSE(AllBackground(*ce, Host->Background())) << "the glyph has ink";
  EXPECT_EQ(Cells(0, 2, 2), *ce);
  EXPECT_EQ(Cells(0, 4, 2), *shi);
  // Off HZ: the delimiters are blanks.
  EXPECT_TRUE(AllBackground(Cells(0, 0, 2), Host->Background()));
  EXPECT_TRUE(AllBackground(Cells(0, 6, 2), Host->Background()));
  EXPECT_EQ(Cells(0, 8), d.Single('o'));
  // HZ on: they are drawn as received.
  Host->Deliver(WM_COMMAND, CM_HZON);
  EXPECT_EQ(Cells(0, 0), d.Single('~'));
  EXPECT_EQ(Cells(0, 1), d.Single('{'));
  EXPECT_EQ(Cells(0, 6), d.Single('~'));
  EXPECT_EQ(Cells(0, 7), d.Single('}'));
  EXPECT_EQ(Cells(0, 2, 2), *ce);
  // The rest of the row is blank to column 80 (or the view's edge).
  const int visible = std::min(80, Screen().width() / W0());
  EXPECT_TRUE(AllBackground(Cells(0, 10, visible - 10), Host->Background()));
}

TEST_F(QtWindowTest, APairThatIsNoCharacterIsTwoMarksAndTheRunStaysInStep) {
  // -O (AD CF) lies in a row GB2312 leaves empty; VP ND are 中文.
  Receive("~{-OVPND~}");
  TChineseTextDrawer& d = Drawer();
  const QImage* zhong = d.Pair(0xD6, 0xD0);
  const QImage* wen = d.Pair(0xCE, 0xC4);
  ASSERT_TRUE(zhong && wen);
  EXPECT_EQ(Cells(0, 2), d.Replacement());
  EXPECT_EQ(Cells(0, 3), d.Replacement());
  EXPECT_EQ(Cells(0, 4, 2), *zhong);
  EXPECT_EQ(Cells(0, 6, 2), *wen);
  EXPECT_TRUE(AllBackground(Cells(0, 8, 2), Host->Background()));
}

// The framebuffer's rows are a ring that a vertical scroll turns: whatever the scrolls, the image
// in order, a copy of a part and a draw of it are those of an image whose pixels really moved.
TEST(QtFramebuffer, ScrollsAsARingLeaveThePixelsAnImageThatMovesWould) {
  TestApp();
  TQtDrawerCache drawers;
  TQtFramebuffer fb;
  const QColor white(Qt::white);
  fb.Reset(QSize(80 * fb.GridX().Logical, 12 * fb.GridY().Logical), white);
  QRegion erased;
  fb.TakeInvalid(white, erased);
  QImage model = fb.Linear().copy();
  const int cw = fb.GridX().Device, ch = fb.GridY().Device;
  // A pattern no two rows share: row r inverted from column r to column 2r + 3.
  const auto mark = [&](int row) {
    const TRect logical{row * fb.GridX().Logical, row * fb.GridY().Logical,
                        (2 * row + 3) * fb.GridX().Logical, (row + 1) * fb.GridY().Logical};
    auto dc = fb.Context(QRegion(fb.Rect()), drawers);
    dc->InvertRect(logical);
    QImage part = model.copy(row * cw, row * ch, (row + 3) * cw, ch);
    part.invertPixels();
    QPainter(&model).drawImage(row * cw, row * ch, part);
  };
  for (int row = 0; row < 12; ++row) mark(row);
  struct TMove {
    int Dx, Dy;  // in cells
  };
  const std::vector<TMove> moves = {{0, -1},  {0, -3},  {0, 2},  {1, 0}, {0, -5},
                                    {-2, -1}, {0, -11}, {0, 12}, {0, -7}};
  for (size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE(i);
    const int dx = moves[i].Dx * cw, dy = moves[i].Dy * ch;
    fb.Scroll(dx, dy);
    fb.TakeInvalid(white, erased);
    QImage moved(model.size(), model.format());
    moved.fill(white);
    QPainter(&moved).drawImage(dx, dy, model);
    model = moved;
    mark(static_cast<int>(i) % 12);
    // A part across the ring's seam, copied and drawn.
    const QRect part(cw, 2 * ch, 20 * cw, 9 * ch);
    EXPECT_EQ(fb.Copy(part), model.copy(part));
    QImage drawn(model.size(), model.format());
    drawn.fill(Qt::red);
    {
      QPainter painter(&drawn);
      fb.Draw(painter, part);
    }
    EXPECT_EQ(drawn.copy(part), model.copy(part));
    ASSERT_EQ(fb.Linear(), model);
  }
}

TEST(CellScale, CellBoundariesMapExactlyAtEveryRatio) {
  struct Case {
    double ratio;
    int logical, device;
  };
  for (const Case& c :
       std::vector<Case>{{1, 8, 8}, {1.5, 8, 12}, {1.5, 21, 31}, {2, 21, 42}, {3, 8, 24}, {1.25, 9, 11}}) {
    SCOPED_TRACE(::testing::Message() << c.ratio << " " << c.logical);
    EXPECT_EQ(TCellScale::DeviceSize(c.logical, c.ratio), c.device);
    const TCellScale scale{c.logical, c.device};
    for (int k = -3; k <= 81; ++k) ASSERT_EQ(scale.Map(k * c.logical), k * c.device) << k;
    // Inside a cell, in proportion and in order.
    for (int v = -2 * c.logical; v < 3 * c.logical; ++v) ASSERT_LE(scale.Map(v), scale.Map(v + 1)) << v;
  }
}

TEST_F(QtWindowTest, CellsAreRenderedAtTheDevicePixelRatioNotEnlarged) {
  const QColor bg = Host->Background();
  TQtDrawerCache small;
  small.Background = bg;
  small.Text = DrawerCache().Text;
  TChineseTextDrawer& one = small.For(View().FontInfo);
  for (double ratio : {1.5, 2.0, 3.0}) {
    SCOPED_TRACE(ratio);
    TQtDrawerCache cache;
    cache.Background = bg;
    cache.Text = small.Text;
    cache.SetRatio(ratio);
    TChineseTextDrawer& d = cache.For(View().FontInfo);
    const int cw = TCellScale::DeviceSize(W0(), ratio), ch = TCellScale::DeviceSize(H0(), ratio);
    const QImage* zhong = d.Pair(0xD6, 0xD0);
    ASSERT_TRUE(zhong);
    EXPECT_EQ(zhong->size(), QSize(2 * cw, ch));
    EXPECT_EQ(d.Single('M').size(), QSize(cw, ch));
    EXPECT_EQ(d.Replacement().size(), QSize(cw, ch));
    for (const auto& [big, little] :
         {std::pair{*zhong, *one.Pair(0xD6, 0xD0)}, std::pair{d.Single('g'), one.Single('g')}}) {
      EXPECT_NE(big, little.scaled(big.size())) << "not the small cell enlarged";
      if (ratio == std::floor(ratio)) {
        const int n = static_cast<int>(ratio);
        EXPECT_EQ(MixedBlocks(little.scaled(little.size() * n), n, bg), 0) << "the measure itself";
        EXPECT_GT(MixedBlocks(big, n, bg), 0.3);
      }
    }
  }
}

TEST_F(QtWindowTest, AChineseCellWhoseReadyCellWentIsBlendedAgainTheSame) {
  // The ready cells are a ring: drawing more characters than it holds takes the first one's cell
  // for another, and the first is made again from its coverage when it comes back.
  TQtDrawerCache cache;
  cache.Background = Host->Background();
  cache.Text = DrawerCache().Text;
  TChineseTextDrawer& d = cache.For(View().FontInfo);
  ASSERT_TRUE(d.Pair(0xD6, 0xD0));
  const QImage zhong = d.Pair(0xD6, 0xD0)->copy();
  const QImage wen = d.Pair(0xCE, 0xC4)->copy();
  int drawn = 0;
  for (int lead = 0xB0; lead <= 0xD7 && drawn <= d.ReadyCells() + 100; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail)
      if (lead != 0xD6 && lead != 0xCE && d.Pair(static_cast<Byte>(lead), static_cast<Byte>(trail))) ++drawn;
  ASSERT_GT(drawn, d.ReadyCells());
  EXPECT_EQ(d.PairsRendered(), drawn + 2);
  QImage img(4 * W0(), H0(), QImage::Format_RGB32);
  TQtDeviceContext dc(img, QRegion(img.rect()), cache);
  dc.SelectObject(dc.CreateFontIndirect(View().FontInfo));
  const Byte text[] = {0xD6, 0xD0, 0xCE, 0xC4};
  CHNTEXTOUT(dc, 0, 0, text, 4);
  EXPECT_EQ(img.copy(0, 0, 2 * W0(), H0()), zhong);
  EXPECT_EQ(img.copy(2 * W0(), 0, 2 * W0(), H0()), wen);
  EXPECT_EQ(d.PairsRendered(), drawn + 4) << "both made again";
  EXPECT_EQ(*d.Pair(0xD6, 0xD0), zhong);
  // The warm-up takes coverage only: a character it took is made as one it did not.
  TQtDrawerCache warm;
  warm.Background = cache.Background;
  warm.Text = cache.Text;
  TChineseTextDrawer& w = warm.For(View().FontInfo);
  while (w.WarmUp(500)) {
  }
  EXPECT_EQ(w.PairsRendered(), 0);
  EXPECT_EQ(*w.Pair(0xD6, 0xD0), zhong);
}

TEST_F(QtWindowTest, InverseSpansInvertTheirCellsAndOverlapsShowNormal) {
  Receive("ab\x1b[7mcd\x1b[mef");
  TChineseTextDrawer& d = Drawer();
  EXPECT_EQ(Cells(0, 0), d.Single('a'));
  EXPECT_EQ(Cells(0, 2), Inverted(d.Single('c')));
  EXPECT_EQ(Cells(0, 3), Inverted(d.Single('d')));
  EXPECT_EQ(Cells(0, 4), d.Single('e'));
  // Two closed spans overlapping on column 1 of the next line: that column shows normal.
  Receive("\r\n\x1b[7mxy\x1b[m\x1b[D\x1b[7m\x1b[C\x1b[C\x1b[m");
  // Spans 0..2 and 1..3 on row 2: column 0 inverted, 1 normal, 2 inverted.
  EXPECT_EQ(Cells(1, 0), Inverted(d.Single('x')));
  EXPECT_EQ(Cells(1, 1), d.Single('y'));
  EXPECT_EQ(Cells(1, 2), Inverted(d.Single(' ')));
}

TEST_F(QtWindowTest, ChnTextOutFillsWholeCellsPerItsContract) {
  TChineseTextDrawer& d = Drawer();
  QImage img(20 * W0(), H0(), QImage::Format_RGB32);
  img.fill(Qt::red);
  TQtDeviceContext dc(img, QRegion(img.rect()), DrawerCache());
  dc.SelectObject(dc.CreateFontIndirect(View().FontInfo));
  // a, NUL, a GB2312 pair, a high byte before an unassigned pair (AA A1), a high byte before b.
  const Byte text[] = {'a', 0, 0xB2, 0xE2, 0x81, 0xAA, 0xA1, 'b'};
  CHNTEXTOUT(dc, W0(), 0, text, 8);
  auto cell = [&](int col, int n = 1) { return img.copy(col * W0(), 0, n * W0(), H0()); };
  EXPECT_EQ(cell(1), d.Single('a'));
  EXPECT_TRUE(AllBackground(cell(2), Host->Background())) << "a NUL is a blank cell";
  EXPECT_EQ(cell(3, 2), *d.Pair(0xB2, 0xE2));
  EXPECT_EQ(cell(5), d.Replacement());
  EXPECT_EQ(cell(6), d.Replacement());
  EXPECT_EQ(cell(7), d.Replacement());
  EXPECT_EQ(cell(8), d.Single('b'));
  EXPECT_FALSE(AllBackground(d.Replacement(), Host->Background())) << "the mark is visible";
  // Nothing outside the counted cells is touched, nothing inside keeps the old pixels.
  EXPECT_EQ(cell(0).pixel(0, 0), QColor(Qt::red).rgb());
  EXPECT_EQ(cell(9).pixel(0, 0), QColor(Qt::red).rgb());
  for (int col = 1; col <= 8; ++col) {
    const QImage c = cell(col);
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) ASSERT_NE(c.pixel(x, y), QColor(Qt::red).rgb()) << col;
  }
}

TEST_F(QtWindowTest, AScrollingPollMovesThePixelsOnceAndLeavesTheScreenAsARedrawWould) {
  Host->ViewResized(Host->View()->size());
  std::string text;
  for (int i = 0; i < 150; ++i) text += "line " + std::to_string(i) + " ~{2bJT~}\x1b[7m!\x1b[m\r\n";
  const auto before = Host->Stats;
  Receive(text);
  EXPECT_EQ(Host->Stats.PixelMoves - before.PixelMoves, 1);
  EXPECT_EQ(Host->Stats.Paints - before.Paints, 1);
  // Each line drawn at most once in the poll: 60 undrawn lines of 80 cells at most.
  EXPECT_LE(Host->Stats.Cells - before.Cells, 60 * 80);
  const QImage afterPoll = Screen().copy();
  Host->Deliver(WM_COMMAND, CM_REDRAW);
  EXPECT_EQ(afterPoll, Screen());
  // A second batch on top of the first gives the same as a redraw too.
  std::string more;
  for (int i = 0; i < 7; ++i) more += "next " + std::to_string(i) + "\r\n";
  Receive(more + "\x1b[K");
  const QImage second = Screen().copy();
  Host->Deliver(WM_COMMAND, CM_REDRAW);
  EXPECT_EQ(second, Screen());
}

// The same polls on a second window that scrolls and paints at every call, one by one.
TEST_F(QtWindowTest, MergedPollsLeaveThePixelsTheUnmergedCallsWould) {
  TInMemoryComm comm;
  TQtWindowHost host(Loop);
  host.MergeBatches = false;
  TTermApp app("Comm", TTermWindowDeps{host, comm, Clock, Box, Bell, Settings}, Loop);
  app.InitInstance();
  for (TQtWindowHost* h : {Host.get(), &host}) h->FrameWindow()->resize(700, 260);  // a short view
  Settle();
  (*app.MainWindow).View().LoopRunning = true;
  ASSERT_EQ(host.View()->size(), Host->View()->size());
  std::string lines;
  for (int i = 0; i < 90; ++i) lines += "text " + std::to_string(i) + " ~{2bJT~}\r\n";
  const std::vector<std::string> polls = {
      lines,
      "\x1b[Htop\r\nsecond\x1b[60;1Hbottom\x1b[3;5H\x1b[7mX\x1b[m\x1b[58;1Hnear the end\r\n\n\n",
      "\x1b[20;1Hmiddle\x1b[2Jafter the erase\x1b[60;1H" + lines.substr(0, 400),
      "\x1b[1;1H\x1b[Kfirst row again\x1b[60;70Hend",
  };
  for (const std::string& bytes : polls) {
    SCOPED_TRACE(bytes.substr(0, 20));
    Receive(bytes);
    comm.Receive(bytes);
    app.MainWindow->PollComm();
    EXPECT_EQ(View().Scroller.YPos, (*app.MainWindow).View().Scroller.YPos);
    EXPECT_EQ(Screen(), host.Framebuffer());
    if (getenv("TAVLIN_DUMP")) {
      Screen().save("/tmp/merged.png");
      host.Framebuffer().save("/tmp/unmerged.png");
    }
  }
  EXPECT_LT(Host->Stats.PixelMoves, host.Stats.PixelMoves);
  EXPECT_LT(Host->Stats.Paints, host.Stats.Paints);
}

TEST_F(QtWindowTest, PollsWithinAFrameRepaintOnceWhenTheFrameIsShown) {
  Host->View()->setFocus();
  Host->Deliver(WM_SETFOCUS);
  // A frame long enough that the polls below fall inside it on any machine, sanitizers included.
  Host->SetFrameLength(1000);
  // A poll right after the screen was shown leaves its repaint for the next frame.
  int line = 0;
  for (int tries = 0; tries < 100 && !View().PaintOwed; ++tries) {
    Comm.Receive("line " + std::to_string(++line) + " ~{2bJT~}\r\n");
    W().PollComm();
  }
  ASSERT_TRUE(View().PaintOwed);
  const long paints = Host->Stats.Paints;
  for (int i = 0; i < 40; ++i) {
    Comm.Receive("more " + std::to_string(++line) + "\r\n");
    W().PollComm();
  }
  EXPECT_EQ(Host->Stats.Paints, paints) << "no repaint within the frame";
  EXPECT_FALSE(Host->CaretVisible());
  // The frame comes by itself: its timer has the owed repaint done before the screen is shown.
  const QDeadlineTimer deadline(10000);
  while (Host->Stats.Paints == paints && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(Host->Stats.Paints, paints + 1);
  EXPECT_FALSE(View().PaintOwed);
  EXPECT_TRUE(Host->CaretVisible());
  const QImage shown = Screen().copy();
  Host->Deliver(WM_COMMAND, CM_REDRAW);
  EXPECT_EQ(shown, Screen());
}

TEST_F(QtWindowTest, TheEndOfABurstIsShownWithoutWaitingForTheFrame) {
  int line = 0;
  for (int tries = 0; tries < 100 && !View().PaintOwed; ++tries) {
    Comm.Receive("line " + std::to_string(++line) + "\r\n");
    W().PollComm();
  }
  ASSERT_TRUE(View().PaintOwed);
  const long paints = Host->Stats.Paints;
  // More than a quarter frame later (no events handled meanwhile, so the frame's timer cannot have
  // paid it), a poll that finds nothing more pays at once.
  QThread::msleep(5);
  W().PollComm();
  EXPECT_FALSE(View().PaintOwed);
  EXPECT_EQ(Host->Stats.Paints, paints + 1);
}

TEST_F(QtWindowTest, ALoneByteAfterAQuietMomentIsShownWithinAQuarterFrame) {
  using std::chrono::milliseconds;
  Host->SetClock(Clock);
  const QDeadlineTimer deadline(10000);
  while (Host->PresentDueIn() && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  ASSERT_FALSE(Host->PresentDueIn()) << "nothing waits to be shown";
  Clock.Time += std::chrono::seconds(1);
  const long paints = Host->Stats.Paints;
  // The byte's poll, and the loop's next one, which finds nothing more.
  Comm.Receive("x");
  W().PollComm();
  W().PollComm();
  EXPECT_EQ(Host->Stats.Paints, paints + 1) << "painted at once, not left for the frame";
  ASSERT_TRUE(Host->PresentDueIn());
  EXPECT_LE(*Host->PresentDueIn(), milliseconds(16 / 4));
  // A flood is still shown once a frame: a byte right after that present waits for the frame.
  Settle();
  ASSERT_FALSE(Host->PresentDueIn());
  Comm.Receive("y");
  W().PollComm();
  ASSERT_TRUE(Host->PresentDueIn());
  EXPECT_GE(*Host->PresentDueIn(), milliseconds(16 * 3 / 4));
  EXPECT_EQ(Host->Stats.Paints, paints + 1) << "the repaint waits for the frame too";
}

TEST_F(QtWindowTest, TextThatKeepsScrollingMovesTheDesktopsPixelsOnceAFrame) {
  using std::chrono::milliseconds;
  Host->SetClock(Clock);
  const auto shownAll = [&] {
    const QDeadlineTimer deadline(10000);
    while (Host->PresentDueIn() && !deadline.hasExpired())
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_FALSE(Host->PresentDueIn()) << "nothing waits to be shown";
    Settle();  // and painted
  };
  Host->FrameWindow()->show();
  Settle();
  // The cursor on the view's last row, so that each line after scrolls the view.
  std::string lines;
  for (int i = 0; i < 70; ++i) lines += "line " + std::to_string(i) + "\r\n";
  Receive(lines);
  shownAll();
  Clock.Time += std::chrono::seconds(1);
  // A line after a quiet moment: its move is shown at once.
  const long moves = Host->DesktopMoves();
  Comm.Receive("one\r\n");
  W().PollComm();
  W().PollComm();
  ASSERT_TRUE(Host->PresentDueIn());
  EXPECT_LE(*Host->PresentDueIn(), milliseconds(16 / 4));
  shownAll();
  ASSERT_EQ(Host->DesktopMoves(), moves + 1) << "the line scrolled the desktop's pixels";
  // More than a quarter frame later, the next line's move waits for the frame; text that does not
  // scroll is shown at once still.
  Clock.Time += milliseconds(6);
  const long scrolls = Host->Stats.PixelMoves;
  Comm.Receive("two\r\n");
  W().PollComm();
  W().PollComm();
  ASSERT_EQ(Host->Stats.PixelMoves, scrolls + 1) << "the line scrolled";
  ASSERT_TRUE(Host->PresentDueIn());
  EXPECT_GE(*Host->PresentDueIn(), milliseconds(16 - 6 - 1));
  Clock.Time += milliseconds(16);
  shownAll();
  Clock.Time += milliseconds(6);
  Comm.Receive("three");
  W().PollComm();
  W().PollComm();
  ASSERT_TRUE(Host->PresentDueIn());
  EXPECT_LE(*Host->PresentDueIn(), milliseconds(16 / 4));
}

TEST_F(QtWindowTest, TheDesktopShowsWhatTheImageHoldsAfterScrollsAndDamageOnly) {
  Host->View()->setFocus();
  Host->Deliver(WM_SETFOCUS);
  Host->FrameWindow()->show();
  Settle();
  // The window's backing store: the pixels the desktop has been given.
  const auto shown = [&] {
    QBackingStore* store = Host->FrameWindow()->backingStore();
    const auto* image = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    if (!image) return QImage();
    const QPoint at = Host->View()->mapTo(Host->FrameWindow(), QPoint(0, 0));
    return image->copy(QRect(at, Host->View()->size()));
  };
  if (shown().isNull()) GTEST_SKIP() << "this platform's backing store is no image";
  int line = 0;
  const long moves = Host->DesktopMoves();
  for (int poll = 0; poll < 40; ++poll) {
    std::string bytes;
    for (int i = 0; i < poll % 4 + 1; ++i) bytes += "line " + std::to_string(++line) + " ~{2bJT~}\r\n";
    if (poll == 20) bytes += "\x1b[5;1H\x1b[7mover\x1b[m\x1b[60;1H";
    Comm.Receive(bytes);
    W().PollComm();
    W().PollComm();
    QApplication::processEvents();
    if (poll % 3 == 0) QThread::msleep(17);  // a frame passes now and then
  }
  const QDeadlineTimer deadline(10000);
  while (Host->PresentDueIn() && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  Settle();
  QImage expected = Screen().copy();
  QImage desktop = shown();
  ASSERT_EQ(desktop.size(), expected.size());
  // The caret blinks: its cell is left out of the comparison.
  const QRect caret = Host->DeviceRect(Host->CursorCell()).adjusted(0, 0, 0, 2);
  QPainter(&expected).fillRect(caret, Qt::red);
  QPainter(&desktop).fillRect(caret, Qt::red);
  EXPECT_EQ(desktop.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
  EXPECT_GT(Host->DesktopMoves(), moves) << "a scroll moves the desktop's pixels";
  if (HasFailure()) {
    desktop.save("/tmp/tavlin-desktop.png");
    expected.save("/tmp/tavlin-expected.png");
  }
}

TEST_F(QtWindowTest, TheCaretIsDrawnOverTheImageInTheModesShape) {
  Host->View()->setFocus();
  Host->Deliver(WM_SETFOCUS);
  Receive("ab");
  ASSERT_TRUE(Host->CaretVisible());
  EXPECT_EQ(Host->CaretRect(), QRect(2 * W0(), H0(), W0(), 2));
  const QImage shown = Host->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect c = Host->CaretRect();
  EXPECT_EQ(shown.copy(c), Inverted(Screen().copy(c)));
  EXPECT_EQ(shown.copy(0, 0, 2 * W0(), H0()), Screen().copy(0, 0, 2 * W0(), H0()));
  Host->Deliver(WM_COMMAND, CM_HZON);
  EXPECT_EQ(Host->CaretRect(), QRect(2 * W0(), 0, 2, H0()));
}

TEST_F(QtWindowTest, AtTheStartSizeTheUnderlineCaretOfTheBottomRowIsShown) {
  // The window as it starts on a screen with room for it (the offscreen screen has less).
  Host->FrameWindow()->resize(Host->FrameWindow()->sizeHint());
  Settle();
  ASSERT_EQ(Host->View()->size(), Host->View()->sizeHint());
  Host->View()->setFocus();
  Host->Deliver(WM_SETFOCUS);
  const int rows = Host->View()->height() / H0();
  ASSERT_EQ(rows, Host->InitialRows);
  Receive(std::string(static_cast<size_t>(rows - 1), '\n') + "x");
  ASSERT_EQ(View().Scroller.YPos, 0);
  ASSERT_TRUE(Host->CaretVisible());
  const QRect c = Host->CaretRect();
  EXPECT_EQ(c, QRect(W0(), rows * H0(), W0(), 2));
  EXPECT_TRUE(Host->View()->rect().contains(c)) << "the caret lies inside the client area";
  const QImage shown = Host->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.copy(c), Inverted(Screen().copy(c)));
}

TEST_F(QtWindowTest, ACursorJumpOutOfTheViewShowsEveryRowOfTheNewView) {
  std::string rows;
  for (int i = 1; i <= 60; ++i) rows += "row " + std::to_string(i) + " ~{2bJT~}" + (i < 60 ? "\r\n" : "");
  Receive(rows);
  ASSERT_GT(View().Scroller.YPos, 0);
  for (const std::string jump : {"\x1b[H", "\x1b[60;1H", "\x1b[H\x1b[60;1H"}) {
    SCOPED_TRACE(jump);
    Receive(jump);
    const QImage afterJump = Screen().copy();
    Host->Deliver(WM_COMMAND, CM_REDRAW);
    EXPECT_EQ(afterJump, Screen());
  }
}

TEST_F(QtWindowTest, TheScrollBarsDriveTheScroller) {
  Receive("top line\r\n");
  Host->Bar(SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(View().Scroller.YPos, 1);
  EXPECT_EQ(Host->Bar(SB_VERT)->value(), 1);
  Host->Bar(SB_VERT)->triggerAction(QAbstractSlider::SliderToMaximum);  // not a request it knows
  EXPECT_EQ(View().Scroller.YPos, 1);
  EXPECT_EQ(Host->Bar(SB_VERT)->sliderPosition(), 1);
  Host->Bar(SB_HORZ)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(View().Scroller.XPos, 1);
  Host->Bar(SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  // Column 1 of "top line" at the left edge, drawn at once.
  EXPECT_EQ(Cells(0, 0), Drawer().Single('o'));
}

class QtKeysTest : public QtWindowTest {
 protected:
  std::string Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    Comm.Written.clear();
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(Host->View(), &e);
    return Comm.Written;
  }
  std::string Commit(const QString& text) {
    Comm.Written.clear();
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(Host->View(), &e);
    return Comm.Written;
  }
};

TEST_F(QtKeysTest, KeysReachThePortAsTheRightBytesInEachMode) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::string offHz, hzOn;
  };
  const std::vector<Case> cases = {
      {Qt::Key_A, Qt::NoModifier, "a", "a", "#a"},
      {Qt::Key_A, Qt::ShiftModifier, "A", "A", "#A"},
      {Qt::Key_Space, Qt::NoModifier, " ", " ", "!!"},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", "\x7f", "\b"},
      {Qt::Key_Tab, Qt::NoModifier, "\t", "\t", "\t"},
      {Qt::Key_Return, Qt::NoModifier, "\r", "\r", "\r"},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b", "\x1b"},
      {Qt::Key_C, Qt::ControlModifier, "\x03", "\x03", "\x03"},
      {Qt::Key_Left, Qt::NoModifier, "", "\x1b[D", "\x1b[D"},
      {Qt::Key_Left, Qt::ControlModifier, "", "", ""},
      {Qt::Key_Left, Qt::ShiftModifier, "", "\x1b[D", "\x1b[D"},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", "\x7f", "\x7f"},  // once: Delete types no character
      {Qt::Key_Home, Qt::NoModifier, "", "\x1b[H", "\x1b[H"},
      {Qt::Key_F1, Qt::NoModifier, "", "", ""},
      {Qt::Key_X, Qt::AltModifier, "x", "", ""},  // the menu's
      {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("中"), "\xd6\xd0", "VP"},
      {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("€"), "", ""},  // not in GB2312
  };
  for (bool hzOn : {false, true}) {
    Host->Deliver(WM_COMMAND, hzOn ? CM_HZON : CM_OFFHZ);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << c.key << " " << c.text.toStdString() << (hzOn ? " HZ on" : " Off HZ"));
      EXPECT_EQ(Press(c.key, c.mods, c.text), hzOn ? c.hzOn : c.offHz);
    }
  }
}

TEST_F(QtKeysTest, AutoHzFollowsEachEnterWithTheFrontDelimiter) {
  Host->Deliver(WM_COMMAND, CM_AUTOHZ);
  EXPECT_EQ(Press(Qt::Key_Return, Qt::NoModifier, "\r"), "\r~{");
  EXPECT_EQ(Press(Qt::Key_Enter, Qt::KeypadModifier, "\r"), "\r~{");
  EXPECT_EQ(Press(Qt::Key_J, Qt::ControlModifier, "\n"), "\n");
  EXPECT_EQ(Press(Qt::Key_B, Qt::NoModifier, "b"), "#b");
}

TEST_F(QtKeysTest, InputMethodCommitsAreTypedLeadByteFirst) {
  EXPECT_EQ(Commit(QString::fromUtf8("你好")), "\xc4\xe3\xba\xc3");
  Host->Deliver(WM_COMMAND, CM_AUTOHZ);
  EXPECT_EQ(Commit(QString::fromUtf8("你好")), "Dc:C");
  EXPECT_EQ(Commit(QString::fromUtf8("😀")), "");
}

}  // namespace
}  // namespace tavlin::testing
