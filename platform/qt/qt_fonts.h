#pragma once
// The fonts the window layer offers: the fixed font fontconfig matches for a face name (the
// system's fixed font when the match is not fixed-pitch), and the CJK font for GB2312 glyphs.
#include <QFont>
#include <vector>

#include "platform/device_context.h"

namespace tavlin {

struct TQtFont {
  TLogFont Log;
  QFont Font;
};

// The pixel size of the fixed font the terminal asks for.
inline constexpr int FixedFontPixelSize = 14;

// The fonts of a face, as the enumeration reports them (one size: the terminal's).
std::vector<TQtFont> EnumerateFixedFonts(const QString& faceName);
// The font the terminal's set-up takes: the first that the enumeration of "Courier" reports, or,
// when it reports none, the terminal's built-in record (a cell of 8 by 16).
const TLogFont& TerminalFont();
// The Qt font for a record that the enumeration reported (or one close to it).
QFont FontFromLog(const TLogFont& log);
// The font Chinese glyphs are drawn from.
QFont ChineseFont();

}  // namespace tavlin
