/*
 * Shows a long text as one run of lines, the history's first and the screen's after them, and lets
 * the user select, copy and search it. Lines lie packed in a TLineStore, and Line makes a QString
 * of one only when asked. The vertical bar counts lines, so its value is the first line drawn, and
 * both painting and PlaceAt start from it. Mouse and cursor keys pass through MoveCursor, which
 * clamps, and then Select, which Find calls directly. Update changes the lines, carries the
 * selection along and sets the bars anew.
 */
#include "platform/qt/qt_history_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

namespace tavlin {

// --- the lines -------------------------------------------------------------------------------------

namespace {

// Columns a line of UTF-8 takes: a character from U+1100 on (three or four bytes) two, others one.
int Columns(std::string_view line) {
  int columns = 0;
  for (unsigned char c : line) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    // The lead byte alone decides, and E1 already starts at U+1000. The characters a, U+00E9 and
    // U+4E2D take 1 + 1 + 2 = 4 columns.
    columns += c >= 0xE1 ? 2 : 1;
  }
  return columns;
}

}  // namespace

std::string_view TLineStore::At(std::size_t i) const {
  const std::size_t begin = i == 0 ? Start : Ends[Front + i - 1];
  return std::string_view(Bytes).substr(begin, Ends[Front + i] - begin);
}

void TLineStore::Append(std::string_view line) {
  Bytes.append(line);
  Ends.push_back(Bytes.size());
  Widest = std::max(Widest, Columns(line));
}

void TLineStore::Reserve(std::size_t lines, std::size_t bytes) {
  if (Bytes.size() + bytes > Bytes.capacity()) Bytes.reserve(Bytes.size() + bytes);
  if (Ends.size() + lines > Ends.capacity()) Ends.reserve(Ends.size() + lines);
}

void TLineStore::DropFront(std::size_t n) {
  n = std::min(n, Count());
  if (n == 0) return;
  Front += n;
  Start = Ends[Front - 1];
  // The dropped bytes are let go of once they are half of what is held: each byte is moved once
  // at most for every time it is dropped.
  if (Front < 4096 || Front * 2 < Ends.size()) return;
  // Ends holds offsets into Bytes, so each falls by the bytes erased, and At gives the same lines
  // as before. With 5000 of 10000 lines dropped this runs; with 4999 it still waits.
  Bytes.erase(0, Start);
  Ends.erase(Ends.begin(), Ends.begin() + static_cast<std::ptrdiff_t>(Front));
  for (std::size_t& end : Ends) end -= Start;
  Front = 0;
  Start = 0;
}

// --- the widget ------------------------------------------------------------------------------------

namespace {
constexpr int Margin = 4;  // pixels left of the text
}

TQtHistoryText::TQtHistoryText(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  UpdateBars();
}

QString TQtHistoryText::Line(int i) const {
  const std::size_t history = History.Count();
  // Out of range gives an empty string, which the key handling counts on when there are no lines
  // at all.
  if (i < 0 || i >= LineCount()) return {};
  const std::string_view line = static_cast<std::size_t>(i) < history
                                    ? History.At(static_cast<std::size_t>(i))
                                    : Screen[static_cast<std::size_t>(i) - history];
  return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

QString TQtHistoryText::PlainText() const {
  QString text;
  for (int i = 0; i < LineCount(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    text += Line(i);
  }
  return text;
}

void TQtHistoryText::Update(std::size_t dropped, const std::vector<std::string>& added,
                            const std::vector<std::string>& screen) {
  QScrollBar* bar = verticalScrollBar();
  // Read before the lines change, as UpdateBars sets a new range and may move the value. While all
  // lines fit, both numbers are 0, so the view follows the end once the text outgrows it.
  const bool following = bar->value() >= bar->maximum();
  const int oldValue = bar->value();
  const int gone = static_cast<int>(std::min(dropped, History.Count()));
  History.DropFront(dropped);
  // Only a large addition reserves: room made to measure for every small one could mean copying
  // the whole store each time.
  if (added.size() > 1024) {
    std::size_t bytes = 0;
    for (const std::string& line : added) bytes += line.size();
    History.Reserve(added.size(), bytes);
  }
  for (const std::string& line : added) History.Append(line);
  Screen = screen;
  // The selection stays on its text while lines go at the front.
  for (TPlace* p : {&AnchorAt, &CursorAt}) {
    p->Line -= gone;
    if (p->Line < 0) *p = TPlace{};
    if (p->Line >= LineCount()) *p = TPlace{std::max(0, LineCount() - 1), 0};
  }
  UpdateBars();
  bar->setValue(following ? bar->maximum() : std::min(oldValue, bar->maximum()));
  viewport()->update();
}

int TQtHistoryText::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int TQtHistoryText::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

void TQtHistoryText::UpdateBars() {
  // The history keeps a running maximum, while the screen's lines are measured each time. 80
  // columns of 8 pixels make a width of 648 with both margins.
  int columns = History.MostColumns();
  for (const std::string& line : Screen) columns = std::max(columns, Columns(line));
  const int width = columns * fontMetrics().horizontalAdvance(QLatin1Char('M')) + 2 * Margin;
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('M')));
  verticalScrollBar()->setRange(0, std::max(0, LineCount() - VisibleLines()));
  verticalScrollBar()->setPageStep(VisibleLines());
  verticalScrollBar()->setSingleStep(1);
}

void TQtHistoryText::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateBars();
}

void TQtHistoryText::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int first = verticalScrollBar()->value();
  const int lh = LineHeight();
  // Places compare by line, then column, so this puts them in text order whichever way the
  // selection was made.
  const TPlace from = std::min(AnchorAt, CursorAt), to = std::max(AnchorAt, CursorAt);
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  p.setPen(palette().color(QPalette::Text));
  for (int i = first; i < LineCount() && (i - first) * lh < viewport()->height(); ++i) {
    QTextLayout layout(Line(i), font());
    layout.beginLayout();
    // A single layout line with no width set takes the whole text, so nothing wraps and each line
    // stays one row. PlaceAt lays out the same way, so that a click meets the character drawn
    // there.
    layout.createLine();
    layout.endLayout();
    QList<QTextLayout::FormatRange> ranges;
    if (from != to && i >= from.Line && i <= to.Line) {
      const int start = i == from.Line ? from.Column : 0;
      // A selected line end shows as one more selected place.
      const int end = i == to.Line ? to.Column : static_cast<int>(layout.text().size()) + 1;
      ranges.append({start, end - start, selected});
    }
    layout.draw(&p, QPointF(Margin - horizontalScrollBar()->value(), (i - first) * lh), ranges);
  }
}

TQtHistoryText::TPlace TQtHistoryText::PlaceAt(QPoint at) const {
  if (LineCount() == 0) return {};
  const int line = std::clamp(verticalScrollBar()->value() + at.y() / LineHeight(), 0, LineCount() - 1);
  QTextLayout layout(Line(line), font());
  layout.beginLayout();
  QTextLine row = layout.createLine();
  layout.endLayout();
  return {line, row.xToCursor(at.x() + horizontalScrollBar()->value() - Margin)};
}

void TQtHistoryText::Select(TPlace anchor, TPlace cursor) {
  AnchorAt = anchor;
  CursorAt = cursor;
  ShowCursor();
  viewport()->update();
}

void TQtHistoryText::MoveCursor(TPlace to, bool extend) {
  if (LineCount() == 0) return;
  // The line is clamped first, since the column's limit is that line's length. Callers may thus
  // pass a line before the first or after the last, as the arrow and page keys do.
  to.Line = std::clamp(to.Line, 0, LineCount() - 1);
  to.Column = std::clamp(to.Column, 0, static_cast<int>(Line(to.Line).size()));
  Select(extend ? AnchorAt : to, to);
}

void TQtHistoryText::ShowCursor() {
  QScrollBar* bar = verticalScrollBar();
  if (CursorAt.Line < bar->value()) bar->setValue(CursorAt.Line);
  if (CursorAt.Line >= bar->value() + VisibleLines()) bar->setValue(CursorAt.Line - VisibleLines() + 1);
}

QString TQtHistoryText::SelectedText() const {
  const TPlace from = std::min(AnchorAt, CursorAt), to = std::max(AnchorAt, CursorAt);
  QString text;
  for (int i = from.Line; i <= to.Line && i < LineCount(); ++i) {
    const QString line = Line(i);
    const int start = i == from.Line ? from.Column : 0;
    const int end = i == to.Line ? to.Column : static_cast<int>(line.size());
    if (i > from.Line) text += QLatin1Char('\n');
    text += line.mid(start, std::max(0, end - start));
  }
  return text;
}

bool TQtHistoryText::Find(const QString& text, bool backward) {
  const int count = LineCount();
  if (text.isEmpty() || count == 0) return false;
  const TPlace from = backward ? std::min(AnchorAt, CursorAt) : std::max(AnchorAt, CursorAt);
  // Every line once from the selection on, then the selection's own line again from its other side.
  for (int k = 0; k <= count; ++k) {
    const int i = backward ? ((from.Line - k) % count + count) % count : (from.Line + k) % count;
    const QString line = Line(i);
    qsizetype at = -1;
    if (!backward) {
      at = line.indexOf(text, k == 0 ? from.Column : 0, Qt::CaseInsensitive);
      // The first pass already searched from this column on, so only a match that starts before it
      // is new. A sole match that is selected now is found again this way.
      if (k == count && at >= from.Column) at = -1;
    } else if (k > 0 || from.Column > 0) {
      // A start of -1 means the end of the line to lastIndexOf, so column 0 must skip the first
      // pass or it would search the whole line instead of nothing.
      at = k == 0 ? line.lastIndexOf(text, from.Column - 1, Qt::CaseInsensitive)
                  : line.lastIndexOf(text, -1, Qt::CaseInsensitive);
      if (k == count && at < from.Column) at = -1;
    }
    if (at >= 0) {
      Select({i, static_cast<int>(at)}, {i, static_cast<int>(at + text.size())});
      return true;
    }
  }
  return false;
}

void TQtHistoryText::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Copy)) {
    QGuiApplication::clipboard()->setText(SelectedText());
    return;
  }
  if (e->matches(QKeySequence::SelectAll)) {
    const int last = std::max(0, LineCount() - 1);
    Select({}, {last, static_cast<int>(Line(last).size())});
    return;
  }
  const bool extend = e->modifiers() & Qt::ShiftModifier;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  TPlace to = CursorAt;
  switch (e->key()) {
    case Qt::Key_Left:
      if (to.Column > 0)
        --to.Column;
      else if (to.Line > 0)
        to = {to.Line - 1, static_cast<int>(Line(to.Line - 1).size())};
      break;
    case Qt::Key_Right:
      if (to.Column < Line(to.Line).size())
        ++to.Column;
      else if (to.Line + 1 < LineCount())
        to = {to.Line + 1, 0};
      break;
    case Qt::Key_Up: --to.Line; break;
    case Qt::Key_Down: ++to.Line; break;
    case Qt::Key_PageUp: to.Line -= VisibleLines(); break;
    case Qt::Key_PageDown: to.Line += VisibleLines(); break;
    case Qt::Key_Home: to = ctrl ? TPlace{} : TPlace{to.Line, 0}; break;
    case Qt::Key_End:
      to.Line = ctrl ? LineCount() - 1 : to.Line;
      to.Column = static_cast<int>(Line(to.Line).size());
      break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
  MoveCursor(to, extend);
}

void TQtHistoryText::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  MoveCursor(PlaceAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
  Dragging = true;
}

void TQtHistoryText::mouseMoveEvent(QMouseEvent* e) {
  if (Dragging) MoveCursor(PlaceAt(e->position().toPoint()), true);
}

// Waiting for the release avoids setting the selection at every move, and a plain click, which
// selects nothing, leaves PRIMARY as it was.
void TQtHistoryText::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !Dragging) return;
  Dragging = false;
  // As in other X programs, what the mouse selected is also the PRIMARY selection.
  if (QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->supportsSelection() && AnchorAt != CursorAt)
    clipboard->setText(SelectedText(), QClipboard::Selection);
}

}  // namespace tavlin
