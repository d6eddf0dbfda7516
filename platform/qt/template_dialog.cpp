#include "platform/qt/template_dialog.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace tavlin {

namespace {

// Texts and edits carry bytes; Latin-1 maps each byte to one character and back unchanged.
QString FromBytes(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

TTemplateDialog::TTemplateDialog(const TDialogTemplate& dialog, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromStdString(dialog.Name));
  setWindowTitle(FromBytes(dialog.Caption));
  setModal(true);
  // The average over the alphabet, as dialog units have long been measured: the font's own
  // average width figure runs narrower than its text and would cut the labels short.
  const QFontMetrics metrics(font());
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  CharWidth = std::max(1.0, metrics.horizontalAdvance(letters) / double(letters.size()));
  CharHeight = std::max(1, metrics.height());
  const int dialogWidth = ToPixels(dialog.Rect).width();

  // Created in template order: group boxes come first in the data, so they lie under their buttons.
  bool hasDefault = false;
  for (const auto& c : dialog.Controls) hasDefault = hasDefault || c.Default;
  for (const auto& c : dialog.Controls) {
    QWidget* w = MakeControl(c);
    QRect place = ToPixels(c.Rect);
    // Qt's radio mark and button margins are wider than the ones these places were drawn for: a
    // radio button or push button too narrow for its text grows (a push button about its centre),
    // staying inside the dialog.
    // (The style's own size for a push button has a wide minimum; its text and a margin are enough.)
    const int wanted = c.Kind == TControlKind::PushButton
                           ? w->fontMetrics().horizontalAdvance(QString(FromBytes(c.Text)).remove('&')) + 16
                           : w->sizeHint().width();
    if (c.Kind == TControlKind::RadioButton && wanted > place.width()) {
      place.setWidth(std::min(wanted, dialogWidth - place.x()));
    } else if (c.Kind == TControlKind::PushButton && wanted > place.width()) {
      const int grown = std::min(wanted, dialogWidth);
      place.moveLeft(std::clamp(place.center().x() - grown / 2, 0, dialogWidth - grown));
      place.setWidth(grown);
    }
    w->setGeometry(place);
    if (c.Disabled) w->setEnabled(false);
    if (c.Id != NoControlId) {
      w->setObjectName(QString::number(c.Id));
      ById[c.Id] = w;
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      // Enter presses the marked default button, else OK, as dialogs have always done.
      button->setDefault(c.Default || (!hasDefault && c.Id == 1));
    }
    Widgets.emplace_back(&c, w);
  }

  // Tab visits only the controls the template numbers, in its order.
  QWidget* previous = nullptr;
  for (const auto* c : dialog.TabStops()) {
    QWidget* w = nullptr;
    for (auto& [t, widget] : Widgets)
      if (t == c) w = widget;
    w->setFocusPolicy(Qt::StrongFocus);
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
    TabChain.emplace_back(w, c->Kind == TControlKind::RadioButton ? c->Group : 0);
  }

  const QRect frame = ToPixels(dialog.Rect);
  setFixedSize(frame.size());
  // The template's place is counted from the owner's client area.
  if (parent) move(parent->mapToGlobal(frame.topLeft()));
}

QRect TTemplateDialog::ToPixels(const TDialogRect& r) const {
  auto x = [this](int v) { return static_cast<int>(std::lround(v * CharWidth / 4.0)); };
  auto y = [this](int v) { return static_cast<int>(std::lround(v * CharHeight / 8.0)); };
  return QRect(x(r.X), y(r.Y), std::max(1, x(r.Width)), std::max(1, y(r.Height)));
}

QWidget* TTemplateDialog::MakeControl(const TControlTemplate& c) {
  const QString text = FromBytes(c.Text);
  switch (c.Kind) {
    case TControlKind::GroupBox: {
      auto* box = new QGroupBox(text, this);
      box->setFocusPolicy(Qt::NoFocus);
      return box;
    }
    case TControlKind::Label: {
      auto* label = new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      label->setText(text);
      label->setAlignment((c.Centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
      return label;
    }
    case TControlKind::Edit: {
      auto* edit = new QLineEdit(this);
      edit->setMaxLength(c.FieldSize - 1);  // what the transfer field holds, less its terminator
      edit->setFocusPolicy(Qt::ClickFocus);
      return edit;
    }
    case TControlKind::RadioButton: {
      auto* radio = new QRadioButton(text, this);
      radio->setAutoExclusive(false);
      radio->setFocusPolicy(Qt::ClickFocus);
      QButtonGroup*& group = Groups[c.Group];
      if (!group) {
        group = new QButtonGroup(this);
        group->setExclusive(true);
      }
      group->addButton(radio, c.Id);
      return radio;
    }
    case TControlKind::PushButton: {
      auto* button = new QPushButton(text, this);
      button->setAutoDefault(true);
      button->setFocusPolicy(Qt::ClickFocus);
      if (c.Id == 1)
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
      else if (c.Id == 2)
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
      else
        connect(button, &QPushButton::clicked, this, [this, id = c.Id] { done(id); });
      return button;
    }
    case TControlKind::HorizontalLine:
    case TControlKind::VerticalLine: {
      auto* line = new QFrame(this);
      line->setFrameShape(c.Kind == TControlKind::HorizontalLine ? QFrame::HLine : QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      return line;
    }
    case TControlKind::Icon: {
      auto* icon = new QLabel(this);
      QPixmap picture;
      picture.loadFromData(reinterpret_cast<const uchar*>(c.Image.data()), static_cast<uint>(c.Image.size()));
      const QSize room = ToPixels(c.Rect).size();
      if (!picture.isNull() && (picture.width() > room.width() || picture.height() > room.height()))
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      icon->setPixmap(picture);
      icon->setAlignment(Qt::AlignCenter);
      return icon;
    }
  }
  return new QWidget(this);
}

QWidget* TTemplateDialog::Landing(std::size_t i) const {
  const auto [widget, group] = TabChain[i];
  if (group) {
    auto it = Groups.find(group);
    if (it != Groups.end() && it->second->checkedButton()) return it->second->checkedButton();
    for (const auto& [w, g] : TabChain)  // the group's first stop
      if (g == group) return w;
  }
  return widget;
}

bool TTemplateDialog::focusNextPrevChild(bool next) {
  const std::size_t n = TabChain.size();
  if (n == 0) return QDialog::focusNextPrevChild(next);
  QWidget* current = focusWidget();
  std::size_t at = n;
  for (std::size_t i = 0; i < n; ++i)
    if (TabChain[i].first == current) at = i;
  const int currentGroup = at < n ? TabChain[at].second : 0;
  if (at == n) at = next ? n - 1 : 0;
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t i = next ? (at + step) % n : (at + n - step % n) % n;
    const auto [widget, group] = TabChain[i];
    if (!widget->isEnabled() || !widget->isVisibleTo(this)) continue;
    if (group && group == currentGroup) continue;
    Landing(i)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return false;
}

void TTemplateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first stop has the focus when the dialog opens, on its group's selected button.
  if (!TabChain.empty()) Landing(0)->setFocus(Qt::OtherFocusReason);
}

QWidget* TTemplateDialog::Control(int id) const {
  auto it = ById.find(id);
  return it == ById.end() ? nullptr : it->second;
}

void TTemplateDialog::Fill(const TTransferRecord& record) {
  // An exclusive group refuses to clear its checked button, so states are set with exclusion off.
  for (auto& [id, group] : Groups) group->setExclusive(false);
  for (const auto& field : record.Fields()) {
    QWidget* w = Control(field.Id);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
      edit->setText(FromBytes(record.Text(field.Id)));
    else if (auto* radio = qobject_cast<QRadioButton*>(w))
      radio->setChecked(record.Word(field.Id) == 1);
  }
  for (auto& [id, group] : Groups) group->setExclusive(true);
}

void TTemplateDialog::ReadBack(TTransferRecord& record) const {
  for (const auto& field : record.Fields()) {
    QWidget* w = Control(field.Id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // A character outside Latin-1 (typed through an input method) cannot be one byte: it becomes '?'.
      const QByteArray bytes = edit->text().toLatin1();
      record.SetText(field.Id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      record.SetWord(field.Id, radio->isChecked() ? 1 : 0);
    }
  }
}

}  // namespace tavlin
