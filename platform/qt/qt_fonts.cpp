/*
 * Turns a face name into a measured record with its QFont, and a record back into a QFont by
 * repeating the enumeration and comparing cell sizes. Only TerminalFont caches its result.
 */
#include "platform/qt/qt_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace tavlin {
namespace {

TLogFont LogOf(const QFont& font) {
  const QFontMetrics m(font);
  TLogFont log;
  log.Height = m.height();
  log.Width = m.horizontalAdvance(QLatin1Char('M'));
  log.Weight = font.weight() >= QFont::Bold ? 700 : 400;
  log.FixedPitch = QFontInfo(font).fixedPitch();
  // The family that was matched, not the one asked for, so FontFromLog can enumerate it again by
  // this name.
  log.FaceName = QFontInfo(font).family().toStdString();
  return log;
}

}  // namespace

std::vector<TQtFont> EnumerateFixedFonts(const QString& faceName) {
  QFont font(faceName);
  font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
  font.setFixedPitch(true);
  font.setPixelSize(FixedFontPixelSize);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The assignment replaced the whole font, so the size must be set again before measuring.
    font.setPixelSize(FixedFontPixelSize);
  }
  TLogFont log = LogOf(font);
  if (log.Height <= 0 || log.Width <= 0) return {};
  return {TQtFont{log, font}};
}

// Measured on the first call, which therefore needs a running QGuiApplication.
const TLogFont& TerminalFont() {
  static const TLogFont font = [] {
    const auto fonts = EnumerateFixedFonts(QStringLiteral("Courier"));
    return fonts.empty() ? TLogFont{12, 8, 400, true, "Courier"} : fonts.front().Log;
  }();
  return font;
}

QFont FontFromLog(const TLogFont& log) {
  for (const TQtFont& f : EnumerateFixedFonts(QString::fromStdString(log.FaceName)))
    if (f.Log.Height == log.Height && f.Log.Width == log.Width) return f.Font;
  QFont font(QString::fromStdString(log.FaceName));
  font.setStyleHint(QFont::TypeWriter);
  // Height 16 gives 14 pixels; height 4 or less gives FixedFontPixelSize.
  font.setPixelSize(log.Height > 4 ? log.Height - 2 : FixedFontPixelSize);
  return font;
}

QFont ChineseFont() {
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace tavlin
