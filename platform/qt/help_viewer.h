#pragma once
// The help window: the help document shown at its index in a browser of its own, with links
// followed inside it. It stays open beside the terminal until the user closes it (Escape and
// Ctrl+W close it too).
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace tavlin {

class THelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit THelpViewer(QWidget* parent = nullptr);

  // Loads the document and scrolls to its index. False, with the reason, when it cannot be read.
  bool Open(const QString& path, QString& error);

  QTextBrowser* Browser() const { return View; }

 private:
  QTextBrowser* View;
};

}  // namespace tavlin
