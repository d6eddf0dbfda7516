#include "app/cell_history.h"

#include "core/cell_text.h"

namespace tavlin {

void TCellHistory::Keep(std::span<const TCell> row) {
  if (Capacity_ == 0) return;
  if (Lines.size() == Capacity_) Lines.pop_front();
  Lines.push_back(CellRowText(row));
  ++Kept_;
}

}  // namespace tavlin
