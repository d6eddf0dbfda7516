#pragma once
// Menus from their resource scripts (resources/menu): the RC-like text parsed into a TMenu.
#include <stdexcept>
#include <string_view>

#include "platform/menu.h"

namespace tavlin {

struct TMenuParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses one "NAME MENU BEGIN ... END" script. Throws TMenuParseError with the line on bad input.
TMenu ParseMenu(std::string_view script);
// The built-in menu of that name ("Menu_1"; the case of the name does not matter).
TMenu LoadMenu(std::string_view name);

}  // namespace tavlin
