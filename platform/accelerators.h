#pragma once
// Keys that stand for menu commands: the window layer looks a key press up here before it makes
// the key's messages, and delivers WM_COMMAND in their place when the key is in the table. So an
// accelerator sends nothing to the line, and every key not in the table types as before.
#include <algorithm>
#include <vector>

namespace tavlin {

struct TAccelerator {
  int VirtualKey = 0;  // 'A'..'Z', or a VK_ code
  bool Ctrl = false;
  bool Shift = false;
  int Command = 0;
};

// The command of a key with exactly these modifiers, or 0.
inline int FindAccelerator(const std::vector<TAccelerator>& table, int virtualKey, bool ctrl, bool shift) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const TAccelerator& a) {
    return a.VirtualKey == virtualKey && a.Ctrl == ctrl && a.Shift == shift;
  });
  return it == table.end() ? 0 : it->Command;
}

}  // namespace tavlin
