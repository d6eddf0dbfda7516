#pragma once
// The text an input method is composing (the pinyin "zhong wen" before a candidate is chosen),
// shown as a Qt text field shows it: over the cells from the cursor cell on, underlined, with the
// input method's own cursor in it. It is drawn over the window's image when the view is shown and
// is never part of the image or of the screen: once committed or cancelled, the cells beneath show
// as they were. Nothing of it goes to the line.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

#include "platform/qt/chinese_text_drawer.h"
#include "platform/text/gb2312_codec.h"

namespace tavlin {

class TQtPreedit {
 public:
  // The input method's pre-edit: its text (empty: none), and its cursor as an index into the text
  // (UTF-16 units, as Qt gives it), shown or hidden.
  void Set(const QString& text, int cursor, bool cursorShown);
  void Clear() { Set({}, 0, false); }
  bool Active() const { return !Text.isEmpty(); }
  const QString& Composing() const { return Text; }

  // The cells it takes: two for a wide character, one for any other.
  int Cells() const { return CellCount; }
  // The cell, counted from its first, at which the input method's cursor stands; -1 when hidden.
  int CursorCell() const { return CursorAt; }

  // Its pixels, in device pixels on the drawer's cell grid: the cells' glyphs on the background,
  // the underline, the cursor. Empty when there is nothing to show.
  QImage Render(TChineseTextDrawer& drawer, QColor text, QColor background) const;

 private:
  struct TPiece {
    char32_t Ch = 0;
    int Cell = 0;   // its first cell
    int Width = 1;  // in cells
  };
  QString Text;
  std::vector<TPiece> Pieces;
  int CellCount = 0;
  int CursorAt = -1;
  TGb2312Codec Codec;
};

// Whether a character takes two cells on the screen, as the East Asian wide and full-width forms do.
bool IsWideCharacter(char32_t ch);

}  // namespace tavlin
