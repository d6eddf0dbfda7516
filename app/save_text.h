#pragma once
// Save As for the text a window shows (History, Hex View): the file dialog opened at the last
// path, the text written whole in place of the file, and a box that says why when it could not be.
#include <functional>
#include <string>
#include <string_view>

#include "platform/dialog_host.h"
#include "platform/message_box.h"

namespace tavlin {

// what: the text's name in the message ("the history"); lastPath: kept for the next save.
void SaveTextAs(IDialogHost& dialogs, IMessageBox& box, std::string& lastPath, std::string_view what,
                const std::function<std::string()>& text);

}  // namespace tavlin
