/*
 * Shows a modal Qt box described by Win32-style flags and maps its answer back to the matching ID
 * code.
 */
#include "platform/qt/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace tavlin {

int TQtMessageBox::MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  // Without a focused widget the active window owns the box; if there is none either, it has no
  // parent.
  QWidget* focus = QApplication::focusWidget();
  QWidget* owner = focus ? focus->window() : QApplication::activeWindow();
  QMessageBox box(owner);
  box.setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  box.setWindowTitle(QString::fromUtf8(caption.data(), static_cast<int>(caption.size())));
  // The icon sits in the second hex digit of the flags, the button set in the lowest.
  switch (flags & 0xF0) {
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    default: break;
  }
  if ((flags & 0x0F) == MB_YESNOCANCEL) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Ok: return IDOK;
    // Cancel lands here, as does a result matching no button above.
    default: return IDCANCEL;
  }
}

void TQtBell::MessageBeep(unsigned) { QApplication::beep(); }

}  // namespace tavlin
