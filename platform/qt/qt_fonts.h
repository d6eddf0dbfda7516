#pragma once
// The terminal's fonts. The fixed font is taken by its family's own name from a short list of good
// monospace faces (or the one the user chose), never from whatever fontconfig substitutes for a
// name it lacks: a substitute such as a PostScript Courier clone has its own line height and would
// give tall rows of small glyphs. The cell is the face's real advance by its ascent plus descent.
// The Chinese glyphs come from a CJK face that goes with these, drawn two cells wide.
#include <QFont>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_context.h"

namespace tavlin {

struct TQtFont {
  TLogFont Log;
  QFont Font;
};

// The faces the terminal takes, in order, when the user chose none (or one the machine lacks);
// after them fontconfig's "monospace". Liberation Mono keeps the width of the classic Courier.
inline constexpr std::array<std::string_view, 4> TerminalFaces = {"Liberation Mono", "DejaVu Sans Mono",
                                                                  "Noto Sans Mono", "FreeMono"};
inline constexpr std::string_view FallbackTerminalFace = "monospace";
// The CJK faces, in order; without any of them the glyphs come from Qt's fallback for Chinese.
inline constexpr std::array<std::string_view, 5> ChineseFaces = {
    "WenQuanYi Zen Hei", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "Droid Sans Fallback", "AR PL UMing CN"};

// The pixel size of the fixed font when none is chosen, and the sizes it may take.
inline constexpr int FixedFontPixelSize = 14;
inline constexpr int SmallestPixelSize = 6, LargestPixelSize = 72;

// The face and pixel size of the terminal font: family empty for the list above, pixelSize 0 for
// the default; both as the choice was made.
struct TFontRequest {
  std::string Family;
  int PixelSize = 0;
};

// Takes the terminal font for the rest of the run: the family asked for when the font database
// has a fixed-pitch face of that very name, else the first of TerminalFaces it has, else
// "monospace"; the size clamped to the sizes above. Returns the record of the font taken.
const TLogFont& ChooseTerminalFont(const TFontRequest& request);
// The terminal font taken last (the default choice until one is made).
const TLogFont& TerminalFont();
// The Qt font of a face at a pixel size as the terminal uses it (no kerning, full hinting), and
// its record: the cell from the face's own metrics. False when the database has no fixed-pitch
// face of that name.
bool MeasureFixedFont(const QString& family, int pixelSize, TQtFont& out);
// The fonts of a face, as the enumeration reports them: the terminal font, whatever face is asked
// for (the window asks by the classic name), so that the cell follows the one choice.
std::vector<TQtFont> EnumerateFixedFonts(const QString& faceName);
// The Qt font for a record: the terminal font's own for its record, else the face at the record's
// pixel size.
QFont FontFromLog(const TLogFont& log);
// The font Chinese glyphs are drawn from: the first of ChineseFaces the database has.
QFont ChineseFont();
// The glyph size of Chinese characters in a cell of cellWidth by cellHeight: two cells wide and
// the row's height less its two spare pixel rows, whichever is less.
int ChinesePixelSize(int cellWidth, int cellHeight);

}  // namespace tavlin
