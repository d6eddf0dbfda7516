#include "platform/qt/qt_status_line.h"

#include <QLabel>

namespace tavlin {

TQtStatusLine::TQtStatusLine() : StatusBar(new QStatusBar) {
  StatusBar->setObjectName(QStringLiteral("StatusLine"));
  StatusBar->setSizeGripEnabled(false);
  for (std::size_t i = 0; i < Labels.size(); ++i) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("StatusField%1").arg(i));
    label->setTextFormat(Qt::PlainText);
    // Sunken panels, as status bars show their fields, so that one field's text never runs into
    // the next one's.
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setContentsMargins(3, 0, 3, 0);
    label->hide();
    Labels[i] = label;
    // The terminal and the input mode at the right end; the port's fields from the left, each as
    // wide as its text.
    const auto field = static_cast<TStatusField>(i);
    if (field != TStatusField::InputMode && field != TStatusField::Terminal) StatusBar->addWidget(label);
  }
  StatusBar->addPermanentWidget(Labels[static_cast<std::size_t>(TStatusField::Terminal)]);
  StatusBar->addPermanentWidget(Labels[static_cast<std::size_t>(TStatusField::InputMode)]);
}

TQtStatusLine::~TQtStatusLine() {
  // A bar never given to a window is still ours.
  if (StatusBar && !StatusBar->parent()) delete StatusBar.data();
}

void TQtStatusLine::SetField(TStatusField field, std::string_view text) {
  QLabel* label = Labels[static_cast<std::size_t>(field)];
  if (!label) return;
  label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  label->setVisible(!text.empty());
}

std::string TQtStatusLine::Text(TStatusField field) const {
  const QLabel* label = Labels[static_cast<std::size_t>(field)];
  return label && !label->isHidden() ? label->text().toStdString() : std::string();
}

}  // namespace tavlin
