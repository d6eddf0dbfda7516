#pragma once
// The resources built into the program: the files of resources/ that the build embeds, byte for
// byte, so the program carries its menu, dialog templates and pictures wherever it is installed.
#include <string>
#include <string_view>

namespace tavlin {

// An embedded file by its path under resources/ ("menu/menu_1.rc", "dialogs/dialogs.dlg",
// "icons/icon_1.xpm"); empty for one that is not embedded. Defined by the generated source.
std::string_view EmbeddedResource(std::string_view path);

// The path of a resource named in any case: its file FOLDER/name.EXTENSION with the name in lower
// case, so ("menu", "MENU_1", "rc") is menu/menu_1.rc.
std::string ResourcePath(std::string_view folder, std::string_view name, std::string_view extension);

// An icon's picture (XPM text) by its resource name: "ICON_1", the window's, or "about". Empty
// when there is none.
std::string_view LoadIcon(std::string_view name);

}  // namespace tavlin
