#pragma once
// A modal Qt dialog built from a dialog template: every control placed in dialog units converted
// with the dialog font's metrics, radio groups independent, Tab in the template's order, Enter for
// the default button (OK when none is marked) and Escape for Cancel.
#include <QDialog>
#include <QRect>
#include <map>
#include <vector>

#include "platform/dialog_template.h"

class QButtonGroup;

namespace tavlin {

class TTemplateDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TTemplateDialog(const TDialogTemplate& dialog, QWidget* parent = nullptr);

  // Sets the edits' texts and the radio buttons' states from the record.
  void Fill(const TTransferRecord& record);
  // Stores the controls' values into the record (the host does this only after OK).
  void ReadBack(TTransferRecord& record) const;

  // The control with this id, or nullptr.
  QWidget* Control(int id) const;
  // The controls in creation order, each with its template.
  const std::vector<std::pair<const TControlTemplate*, QWidget*>>& Controls() const { return Widgets; }
  // Dialog units to pixels: x by a quarter of the average character width, y by an eighth of the
  // character height.
  QRect ToPixels(const TDialogRect& r) const;
  // The dialog font's average character width (over the letters a-z and A-Z) and its height.
  double AverageCharWidth() const { return CharWidth; }
  int CharacterHeight() const { return CharHeight; }

 protected:
  // Tab stops once per radio group, on its selected button (its first when none is), like the
  // dialogs this program always had; the arrow keys move within a group.
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakeControl(const TControlTemplate& c);
  // Where Tab lands for stop i: a radio group's selected button, else the stop itself.
  QWidget* Landing(std::size_t i) const;

  std::vector<std::pair<const TControlTemplate*, QWidget*>> Widgets;
  std::map<int, QWidget*> ById;
  std::map<int, QButtonGroup*> Groups;
  std::vector<std::pair<QWidget*, int>> TabChain;  // each stop with its radio group (0 for none)
  double CharWidth = 1;
  int CharHeight = 1;
};

}  // namespace tavlin
