#include "platform/qt/qt_preedit.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/char_width.h"
#include "platform/qt/qt_fonts.h"

namespace tavlin {

bool IsWideCharacter(char32_t ch) {
  // The width the ANSI screen gives the character, from the generated table.
  return CharWidth(ch) == 2;
}

void TQtPreedit::Set(const QString& text, int cursor, bool cursorShown) {
  Text = text;
  Pieces.clear();
  CellCount = 0;
  CursorAt = -1;
  int unit = 0;  // UTF-16 units before the piece
  for (char32_t ch : text.toUcs4()) {
    if (cursorShown && CursorAt < 0 && unit >= cursor) CursorAt = CellCount;
    // A character GB2312 has as a pair is drawn as the screen draws that pair: two cells.
    const std::string bytes = Codec.Encode(ch);
    const int width = bytes.size() == 2 || (bytes.empty() && IsWideCharacter(ch)) ? 2 : 1;
    Pieces.push_back({ch, CellCount, width});
    CellCount += width;
    unit += ch > 0xFFFF ? 2 : 1;
  }
  if (cursorShown && CursorAt < 0 && !text.isEmpty()) CursorAt = CellCount;
}

QImage TQtPreedit::Render(TChineseTextDrawer& drawer, QColor text, QColor background) const {
  if (!Active()) return {};
  const TCellScale& sx = drawer.ScaleX();
  const TCellScale& sy = drawer.ScaleY();
  const int cw = drawer.CellWidth(), ch = drawer.CellHeight();
  const int cursorWidth = std::max(1, static_cast<int>(std::lround(drawer.Ratio())));
  // A cursor after the last character stands just past the last cell, as a text field's does.
  const int width = sx.Map(CellCount * cw) + (CursorAt == CellCount ? cursorWidth : 0);
  const int height = sy.Map(ch);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(background);
  QPainter p(&image);
  for (const TPiece& piece : Pieces) {
    const int x = sx.Map(piece.Cell * cw);
    const QImage* cell = nullptr;
    const std::string bytes = Codec.Encode(piece.Ch);
    if (bytes.size() == 1 && static_cast<Byte>(bytes[0]) >= 32) {
      cell = &drawer.Single(static_cast<Byte>(bytes[0]));
    } else if (bytes.size() == 2) {
      cell = drawer.Pair(static_cast<Byte>(bytes[0]), static_cast<Byte>(bytes[1]));
    }
    if (cell) {
      p.drawImage(x, 0, *cell);
      continue;
    }
    // Not a character the screen draws (an emoji among the candidates): the Chinese font's glyph,
    // or its fallback's.
    QFont font = ChineseFont();
    font.setPixelSize(std::max(1, sy.Map(ch) - sy.Map(4)));
    p.setFont(font);
    p.setPen(text);
    const QRect box(x, 0, sx.Map((piece.Cell + piece.Width) * cw) - x, height);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&piece.Ch, 1));
  }
  // The underline in the cells' two spare rows below the text, one logical row thick.
  const int underTop = sy.Map(ch - 2);
  p.fillRect(0, underTop, sx.Map(CellCount * cw), std::max(1, sy.Map(ch - 1) - underTop), text);
  if (CursorAt >= 0) p.fillRect(sx.Map(CursorAt * cw), 0, cursorWidth, height, text);
  return image;
}

}  // namespace tavlin
