#pragma once
// The history window on Qt: the lines in the terminal's font (qt_history_text.h), a find bar (Ctrl+F;
// Enter finds the next match, Shift+Enter the one before, Escape hides the bar) and a
// "Save as UTF-8 ..." button. The user selects with the mouse or the keyboard and copies with
// Ctrl+C. While scrolled to the bottom it follows the lines that arrive.
#include <QPointer>
#include <QWidget>

#include "platform/history_view.h"
#include "platform/qt/qt_history_text.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlin {

class TQtHistoryWindow final : public QWidget {
 public:
  TQtHistoryWindow(IHistoryClient& client, QWidget* parent);

  void Update(std::size_t dropped, const std::vector<std::string>& added,
              const std::vector<std::string>& screen);
  // Finds text from the cursor on (backward: before it), wrapping round; false when it is nowhere.
  bool Find(const QString& text, bool backward = false);

  TQtHistoryText* Text() const { return View; }
  QLineEdit* FindField() const { return FindEdit; }
  QPushButton* SaveButton() const { return Save; }

 private:
  void ShowFindBar();

  IHistoryClient& Client;
  TQtHistoryText* View;
  QWidget* FindBar;
  QLineEdit* FindEdit;
  QLabel* FindState;
  QPushButton* Save;
};

// The view the terminal holds: the window goes with it, or before it with its parent.
class TQtHistoryView final : public IHistoryView {
 public:
  TQtHistoryView(IHistoryClient& client, QWidget* parent);
  ~TQtHistoryView() override;

  void Show() override;
  bool Visible() const override;
  void Update(std::size_t dropped, const std::vector<std::string>& added,
              const std::vector<std::string>& screen) override;

  TQtHistoryWindow* Window() const { return Win; }

 private:
  QPointer<TQtHistoryWindow> Win;  // null once its parent, the terminal's frame, has taken it along
};

}  // namespace tavlin
