// The Font dialog: Qt's own, offering the fixed-pitch faces only, opened at the terminal font.
#include <QFontDialog>
#include <QFontInfo>

#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_fonts.h"

namespace tavlin {

bool TQtDialogHost::ChooseFont(std::string& family, int& pixelSize) {
  QFont initial = FontFromLog(TerminalFont());
  if (!family.empty()) initial.setFamily(QString::fromStdString(family));
  if (pixelSize > 0) initial.setPixelSize(pixelSize);
  // The dialog speaks in whole points; the terminal in pixels, as the font is shown on this screen.
  const int shownPoints = qRound(QFontInfo(initial).pointSizeF());
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, Owner, QStringLiteral("Font"),
                                            QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
  if (!ok) return false;
  family = chosen.family().toStdString();
  // A size left as it was shown keeps its pixels: a round trip through points would change them.
  if (chosen.pointSize() != shownPoints || pixelSize <= 0) pixelSize = QFontInfo(chosen).pixelSize();
  return true;
}

}  // namespace tavlin
