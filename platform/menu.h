#pragma once
// A menu as a resource describes it: pop-ups holding items (text with its & mark and a command
// number) and separators. The window layer builds its menu bar from it.
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

struct TMenuItem {
  std::string Text;  // as shown, & marking the access key
  int Command = 0;   // 0 for a pop-up or a separator
  bool Separator = false;
  bool RightJustify = false;     // a pop-up placed at the right end of the menu bar
  bool Checked = false;          // shown with a check mark: the choice in use
  std::vector<TMenuItem> Items;  // a pop-up's items
  friend bool operator==(const TMenuItem&, const TMenuItem&) = default;
};

struct TMenu {
  std::string Name;
  std::vector<TMenuItem> Popups;
};

// Parses one "NAME MENU BEGIN ... END" script, in the resource language of menu/menu_1.rc. Throws
// TResourceError (platform/resource_script.h) naming the resource and the line on bad input.
TMenu ParseMenu(std::string_view script, std::string_view resource = "menu script");
// Gives the item of that command number (in a pop-up or one within it) the text, or its check mark;
// false when the menu has no such item.
bool SetMenuItemText(TMenu& menu, int command, std::string_view text);
bool SetMenuItemChecked(TMenu& menu, int command, bool checked);
bool MenuItemChecked(const TMenu& menu, int command);
// The built-in menu of that name ("Menu_1"; the case of the name does not matter). Throws
// TResourceError for one the program does not have.
TMenu LoadMenu(std::string_view name);

}  // namespace tavlin
