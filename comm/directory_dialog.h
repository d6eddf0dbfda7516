#pragma once
// Command 207: the dialling directory. Its dialog lists the entries of the settings file's section
// "Directory" a page at a time and dials the chosen one, or adds, edits and removes entries; each
// change is written to the file at once, through the settings writer's safe replacement.
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_host.h"
#include "platform/message_box.h"
#include "settings/directory.h"

namespace tavlin {

// Controls of the DIRECTORY dialog: the line above the list, the entries' radio buttons (a page of
// DirectoryPageSize), and the buttons beside Dial (1) and Close (2).
inline constexpr int DirectoryHeading = 320, DirectoryFirstRow = 301, DirectoryPageSize = 8;
inline constexpr int DirectoryAdd = 3, DirectoryEdit = 4, DirectoryRemove = 5, DirectoryMore = 6;
// The edits of the DIRECTORYENTRY dialog.
inline constexpr int EntryNameEdit = 101, EntryAddressEdit = 102, EntryEncodingEdit = 103,
                     EntryEmulationEdit = 104, EntrySizeEdit = 105;

// What the list shows of an entry: its name, its address, and the kind of port it is reached on
// with the encoding, emulation and size it asks for, when given.
std::string DirectoryRowText(const TDirectoryEntry& entry);
// The kind of line the address names: "telnet", "tcp", "program", "internet modem", "device", or
// "modem or telnet" for a phone number or HOST[:PORT], which the port in use decides.
std::string DirectoryPortKind(const TDirectoryEntry& entry);

// The entry the editor's fields describe, or why it cannot be one: a name the file can hold as a
// key and no other entry has (other than the one edited, `replacing`), an address that reads back
// as itself, an encoding and emulation Tavlin knows, a size of COLSxROWS.
bool EntryFromFields(const TTransferRecord& record, const std::vector<TDirectoryEntry>& entries,
                     const std::string& replacing, TDirectoryEntry& entry, std::string& why);

// The whole command. dial is called with the chosen entry once the dialog has closed on Dial.
void RunDirectoryDialog(IDialogHost& host, IMessageBox& box, const std::string& iniPath,
                        const std::function<void(const TDirectoryEntry&)>& dial);

}  // namespace tavlin
