/*
 * Builds the history window, wires up its find bar and save button, and gives the terminal a
 * handle that forwards to it. Lines arrive through the handle's Update and pass unchanged to the
 * text view, which also does the searching; saving is handed to the client. The handle tests its
 * window pointer before it shows, queries or updates the window, since a parent may have destroyed
 * it first.
 */
#include "platform/qt/qt_history_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>

#include "platform/qt/qt_fonts.h"

namespace tavlin {
namespace {

// The find field: Enter finds the next match, Shift+Enter the one before, Escape hides the bar.
class TFindEdit final : public QLineEdit {
 public:
  std::function<void(bool backward)> OnFind;
  std::function<void()> OnEscape;

 protected:
  // Enter and Escape end here and do not reach QLineEdit, so these presses do not emit
  // returnPressed; OnFind is the way to hear of Enter.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if (OnFind) OnFind(e->modifiers() & Qt::ShiftModifier);
      return;
    }
    if (e->key() == Qt::Key_Escape) {
      if (OnEscape) OnEscape();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
};

}  // namespace

TQtHistoryWindow::TQtHistoryWindow(IHistoryClient& client, QWidget* parent)
    : QWidget(parent, Qt::Window), Client(client) {
  setObjectName("HistoryWindow");
  setWindowTitle("Tavlin History");
  View = new TQtHistoryText(this);
  View->setObjectName("HistoryText");
  QFont font = FontFromLog(TerminalFont());
  font.setFamilies({font.family(), ChineseFont().family()});
  View->setFont(font);

  FindBar = new QWidget(this);
  auto* findRow = new QHBoxLayout(FindBar);
  findRow->setContentsMargins(4, 2, 4, 2);
  // Made without a parent: addWidget below gives it to FindBar. The local pointer keeps the
  // derived type, which the callbacks need.
  auto* edit = new TFindEdit;
  FindEdit = edit;
  FindEdit->setObjectName("HistoryFind");
  FindEdit->setPlaceholderText("Find");
  FindState = new QLabel(FindBar);
  findRow->addWidget(new QLabel("Find:", FindBar));
  findRow->addWidget(FindEdit, 1);
  findRow->addWidget(FindState);
  // Hidden explicitly, or it would appear together with the window when that is first shown.
  FindBar->hide();
  edit->OnFind = [this](bool backward) {
    // The search runs first; an empty field then clears the label whatever the result.
    FindState->setText(Find(FindEdit->text(), backward) || FindEdit->text().isEmpty() ? QString()
                                                                                      : "not found");
  };
  edit->OnEscape = [this] {
    FindBar->hide();
    View->setFocus();
  };

  Save = new QPushButton("Save as UTF-8 ...", this);
  Save->setObjectName("HistorySave");
  connect(Save, &QPushButton::clicked, this, [this] { Client.SaveHistoryAs(); });
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 2, 4, 4);
  buttons->addStretch(1);
  buttons->addWidget(Save);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(View, 1);
  layout->addWidget(FindBar);
  layout->addLayout(buttons);

  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] { ShowFindBar(); });
  auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  close->setContext(Qt::WindowShortcut);
  // Closing only hides the window, as no delete-on-close attribute is set here, so Show can bring
  // the same one back.
  connect(close, &QShortcut::activated, this, &QWidget::close);

  const QFontMetrics metrics(font);
  resize(metrics.horizontalAdvance(QLatin1Char('M')) * 84, metrics.height() * 30);
}

void TQtHistoryWindow::ShowFindBar() {
  FindBar->show();
  FindEdit->setFocus();
  // The previous search stays selected, so Enter repeats it and typing replaces it.
  FindEdit->selectAll();
}

bool TQtHistoryWindow::Find(const QString& text, bool backward) { return View->Find(text, backward); }

void TQtHistoryWindow::Update(std::size_t dropped, const std::vector<std::string>& added,
                              const std::vector<std::string>& screen) {
  View->Update(dropped, added, screen);
}

TQtHistoryView::TQtHistoryView(IHistoryClient& client, QWidget* parent)
    : Win(new TQtHistoryWindow(client, parent)) {}

TQtHistoryView::~TQtHistoryView() { delete Win; }

void TQtHistoryView::Show() {
  if (!Win) return;
  Win->show();
  Win->raise();
  Win->activateWindow();
}

bool TQtHistoryView::Visible() const { return Win && Win->isVisible(); }

void TQtHistoryView::Update(std::size_t dropped, const std::vector<std::string>& added,
                            const std::vector<std::string>& screen) {
  // Lines are passed on while the window is hidden too, so it is up to date when shown.
  if (Win) Win->Update(dropped, added, screen);
}

}  // namespace tavlin
