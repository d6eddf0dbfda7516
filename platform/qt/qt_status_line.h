#pragma once
// The status line on Qt: a status bar under the terminal's client area (outside it, so the screen
// keeps its size), one label for each field in field order; the input mode stands at the right.
#include <QPointer>
#include <QStatusBar>
#include <array>
#include <string>

#include "platform/status_line.h"

class QLabel;

namespace tavlin {

class TQtStatusLine final : public IStatusLine {
 public:
  TQtStatusLine();
  ~TQtStatusLine() override;
  TQtStatusLine(const TQtStatusLine&) = delete;
  TQtStatusLine& operator=(const TQtStatusLine&) = delete;

  void SetField(TStatusField field, std::string_view text) override;

  // The bar, for the window to put under its client area; the window owns it from then on.
  QStatusBar* Bar() const { return StatusBar; }
  // What a field shows now ("" while hidden), for tests.
  std::string Text(TStatusField field) const;

 private:
  QPointer<QStatusBar> StatusBar;
  std::array<QPointer<QLabel>, StatusFieldCount> Labels;
};

}  // namespace tavlin
