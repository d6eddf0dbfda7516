#pragma once
// A menu as a resource describes it: pop-ups holding items (text with its & mark and a command
// number) and separators. The window layer builds its menu bar from it.
#include <string>
#include <vector>

namespace tavlin {

struct TMenuItem {
  std::string Text;             // as shown, & marking the access key
  int Command = 0;              // 0 for a pop-up or a separator
  bool Separator = false;
  bool RightJustify = false;    // a pop-up placed at the right end of the menu bar
  std::vector<TMenuItem> Items; // a pop-up's items
  friend bool operator==(const TMenuItem&, const TMenuItem&) = default;
};

struct TMenu {
  std::string Name;
  std::vector<TMenuItem> Popups;
};

}  // namespace tavlin
