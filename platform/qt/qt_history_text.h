#pragma once
// The history window's text: up to a million lines, kept as their UTF-8 bytes one after another
// (a few bytes a line beyond the text itself, where a text document takes hundreds), and drawn only
// where they show. The user selects with the mouse (a drag, Shift with a click) or the keyboard
// (Shift with the arrows, Home, End and the page keys; Ctrl+A all) and copies with Ctrl+C.
#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// Lines of UTF-8 that come at the end and go at the front.
class TLineStore {
 public:
  std::size_t Count() const { return Ends.size() - Front; }
  std::string_view At(std::size_t i) const;
  void Append(std::string_view line);
  // Room for that many more lines and bytes, so a large addition does not leave room for as much
  // again unused.
  void Reserve(std::size_t lines, std::size_t bytes);
  void DropFront(std::size_t n);
  // The widest line in columns (a character beyond U+1100 two), the most ever held.
  int MostColumns() const { return Widest; }

 private:
  std::string Bytes;              // every line's bytes, the dropped ones' until compacted
  std::vector<std::size_t> Ends;  // where each line ends in Bytes
  std::size_t Front = 0;          // the first line still held
  std::size_t Start = 0;          // where it starts
  int Widest = 0;
};

class TQtHistoryText final : public QAbstractScrollArea {
 public:
  explicit TQtHistoryText(QWidget* parent);

  // The history lines changed as the view's Update tells; the screen's lines replace the last.
  void Update(std::size_t dropped, const std::vector<std::string>& added,
              const std::vector<std::string>& screen);
  int LineCount() const { return static_cast<int>(History.Count() + Screen.size()); }
  QString Line(int i) const;
  // Every line, joined by line ends.
  QString PlainText() const;

  // The selection runs from the anchor to the cursor: a line and a position in its UTF-16 text.
  struct TPlace {
    int Line = 0, Column = 0;
    auto operator<=>(const TPlace&) const = default;
  };
  TPlace Cursor() const { return CursorAt; }
  QString SelectedText() const;
  void Select(TPlace anchor, TPlace cursor);
  // Finds text after the selection (backward: before it), ignoring case, round the end; the match
  // is selected and shown. False when it is nowhere.
  bool Find(const QString& text, bool backward);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int LineHeight() const;
  int VisibleLines() const;
  void UpdateBars();
  void ShowCursor();
  TPlace PlaceAt(QPoint viewport) const;
  void MoveCursor(TPlace to, bool extend);

  TLineStore History;
  std::vector<std::string> Screen;
  TPlace AnchorAt, CursorAt;
  bool Dragging = false;
};

}  // namespace tavlin
