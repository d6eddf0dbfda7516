/*
 * Both methods fetch the clipboard from QGuiApplication on every call, test the kind with
 * Supported and only then choose Qt's mode with ModeOf, so nothing is kept between calls.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavlin {
namespace {

QClipboard::Mode ModeOf(TClipboardKind kind) {
  return kind == TClipboardKind::Primary ? QClipboard::Selection : QClipboard::Clipboard;
}

// The ordinary clipboard needs only a non-null object; Primary also needs a platform that reports
// a selection.
bool Supported(const QClipboard* clipboard, TClipboardKind kind) {
  return clipboard && (kind == TClipboardKind::Clipboard || clipboard->supportsSelection());
}

}  // namespace

std::string TQtClipboard::Text(TClipboardKind kind) const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!Supported(clipboard, kind)) return {};
  return clipboard->text(ModeOf(kind)).toStdString();
}

void TQtClipboard::SetText(TClipboardKind kind, std::string_view utf8) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!Supported(clipboard, kind)) return;
  clipboard->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), ModeOf(kind));
}

}  // namespace tavlin
