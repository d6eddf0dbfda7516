/*
 * Picks the terminal's fixed-pitch font, measures the character cell it gives, and finds a face
 * for Chinese text. The chosen font and its measurements are kept together for the whole program,
 * so the grid and the glyphs drawn on it come from one QFont. Choosing replaces that pair; asking
 * for it before any choice makes a default one. Qt's font database needs the QGuiApplication to
 * exist first.
 */
#include "platform/qt/qt_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace tavlin {
namespace {

// Only a request: Qt substitutes another face when the family is lacking, so callers check the
// result through QFontInfo.
QFont FixedFontAt(const QString& family, int pixelSize) {
  QFont font(family);
  font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
  font.setFixedPitch(true);
  font.setPixelSize(pixelSize);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// The family as the database names it, when it has one of that name (case aside).
std::optional<QString> DatabaseFamily(const QString& family) {
  for (const QString& f : QFontDatabase::families())
    if (f.compare(family, Qt::CaseInsensitive) == 0) return f;
  return std::nullopt;
}

TLogFont LogOf(const QFont& font, int pixelSize) {
  // The face's ascent and descent in whole pixels, as the hinted glyphs are placed on them, and its
  // advance: a fixed-pitch face has one for every glyph.
  const QFontMetrics m(font);
  TLogFont log;
  log.Height = m.ascent() + m.descent();
  log.Width = m.horizontalAdvance(QLatin1Char('M'));
  log.Weight = font.weight() >= QFont::Bold ? 700 : 400;
  log.FixedPitch = QFontInfo(font).fixedPitch();
  // The face Qt resolved to, which can differ from the family asked for.
  log.FaceName = QFontInfo(font).family().toStdString();
  log.PixelSize = pixelSize;
  return log;
}

bool Chosen = false;
TQtFont Choice;

}  // namespace

// Leaves out untouched on failure, so a caller can try one family after another with the same
// variable.
bool MeasureFixedFont(const QString& family, int pixelSize, TQtFont& out) {
  const auto named = DatabaseFamily(family);
  if (!named) return false;
  QFont font = FixedFontAt(*named, pixelSize);
  if (!QFontInfo(font).fixedPitch()) return false;
  TLogFont log = LogOf(font, pixelSize);
  if (log.Height <= 0 || log.Width <= 0) return false;
  out = {std::move(log), font};
  return true;
}

const TLogFont& ChooseTerminalFont(const TFontRequest& request) {
  // Zero or a negative size means the default; the limits apply after that.
  const int size = std::clamp(request.PixelSize > 0 ? request.PixelSize : FixedFontPixelSize,
                              SmallestPixelSize, LargestPixelSize);
  TQtFont taken;
  bool found =
      !request.Family.empty() && MeasureFixedFont(QString::fromStdString(request.Family), size, taken);
  for (std::string_view face : TerminalFaces) {
    if (found) break;
    found = MeasureFixedFont(QString::fromUtf8(face.data(), static_cast<int>(face.size())), size, taken);
  }
  if (!found) {
    // Whatever fontconfig makes of "monospace", measured as it is.
    QFont font = FixedFontAt(QString::fromUtf8(FallbackTerminalFace.data()), size);
    if (!QFontInfo(font).fixedPitch()) {
      font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      font.setPixelSize(size);
    }
    TLogFont log = LogOf(font, size);
    if (log.Height <= 0 || log.Width <= 0) log = TLogFont{12, 8, 400, true, "Courier", size};
    taken = {std::move(log), font};
  }
  // Earlier returned references point into Choice too, so they show the new font from here on.
  Choice = std::move(taken);
  Chosen = true;
  return Choice.Log;
}

const TLogFont& TerminalFont() {
  if (!Chosen) ChooseTerminalFont({});
  return Choice.Log;
}

std::vector<TQtFont> EnumerateFixedFonts(const QString&) {
  TerminalFont();
  return {Choice};
}

QFont FontFromLog(const TLogFont& log) {
  // Compared first because the chosen font may be a fallback that a search by its name would not
  // find again.
  if (log == TerminalFont()) return Choice.Font;
  TQtFont f;
  const int size = log.PixelSize > 0 ? log.PixelSize : std::max(FixedFontPixelSize, log.Height - 2);
  if (MeasureFixedFont(QString::fromStdString(log.FaceName), size, f)) return f.Font;
  return Choice.Font;
}

QFont ChineseFont() {
  // Looked up once; fonts installed later are not noticed.
  static const QString family = [] {
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (std::string_view face : ChineseFaces) {
      const QString name = QString::fromUtf8(face.data(), static_cast<int>(face.size()));
      for (const QString& f : chinese)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
    }
    return chinese.isEmpty() ? QString::fromUtf8(ChineseFaces.front().data()) : chinese.front();
  }();
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

int ChinesePixelSize(int cellWidth, int cellHeight) {
  // A character spans two cells and stays two pixels below the cell height: 8 by 16 gives min(16,
  // 14) = 14, 10 by 30 gives 20. Tiny cells still get 6.
  return std::max(6, std::min(2 * cellWidth, cellHeight - 2));
}

}  // namespace tavlin
