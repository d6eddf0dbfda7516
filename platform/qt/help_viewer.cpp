#include "platform/qt/help_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tavlin {

THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window), View(new QTextBrowser(this)) {
  setObjectName("HelpViewer");
  setWindowTitle("Tavlin Help");
  View->setOpenExternalLinks(false);
  View->setOpenLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(View);
  resize(640, 560);
  // Closed from the keyboard as desktop help windows are: Escape, or Ctrl+W.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }
}

bool THelpViewer::Open(const QString& path, QString& error) {
  const QFileInfo info(path);
  QFile file(path);
  // The browser would show an empty page for a missing file; the user is told instead.
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    error = info.exists() && !info.isFile() ? QStringLiteral("not a file") : file.errorString();
    return false;
  }
  file.close();
  QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  url.setFragment("index");
  View->setSource(url);
  View->scrollToAnchor("index");
  return true;
}

}  // namespace tavlin
