/*
 * Runs the dialling directory: lists the entries by page, edits them and hands the chosen one to
 * the caller. The settings file is the only lasting store: RunDirectoryDialog loads the entries
 * afresh each round, so what Save wrote shows on the next round with no list to keep in step. Two
 * indexes survive between rounds, the page's first entry and the chosen one, and both are fitted
 * to the new list before use. EditEntry repeats until EntryFromFields accepts the fields, so an
 * entry reaches Save only after those checks.
 */
#include "comm/directory_dialog.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/emulation.h"
#include "core/host_encoding.h"
#include "platform/line_address.h"
#include "platform/profile.h"

namespace tavlin {

namespace {

constexpr const char* Caption = "Directory";

// Cuts spaces and tabs only; a text of nothing but blanks becomes empty, which the callers treat
// as not given.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The entries that can be read, and how many cannot (standard error told why at start).
std::vector<TDirectoryEntry> LoadEntries(const std::string& iniPath, std::size_t& unreadable) {
  std::vector<std::string> problems;
  std::vector<TDirectoryEntry> entries = LoadDirectory(ReadPrivateProfile(iniPath), problems);
  unreadable = problems.size();
  return entries;
}

// `first` counts from 0 and the text from 1: with 20 entries, first 8 and shown 8 it reads
// "Entries 9 to 16 of 20".
std::string Heading(std::size_t count, std::size_t first, std::size_t shown, std::size_t unreadable) {
  std::string text = count == 0 ? "No entries yet: Add one."
                     : count <= DirectoryPageSize
                         ? std::to_string(count) + (count == 1 ? " entry" : " entries")
                         : "Entries " + std::to_string(first + 1) + " to " + std::to_string(first + shown) +
                               " of " + std::to_string(count);
  if (unreadable > 0)
    text += " (" + std::to_string(unreadable) + " more in the file cannot be read and " +
            (unreadable == 1 ? "is" : "are") + " left out)";
  return text;
}

// The list's page as shown: the heading, a radio button for each entry on it, none for the rows
// past the last entry, and the buttons that need an entry or a second page disabled without one.
TDialogTemplate ListPage(const std::vector<TDirectoryEntry>& entries, std::size_t first,
                         std::size_t unreadable) {
  TDialogTemplate dialog = DialogTemplate("DIRECTORY");
  // `first` must not be past the end of the list, or the unsigned subtraction wraps round. With 10
  // entries and first 8, two rows are shown.
  const std::size_t shown = std::min<std::size_t>(DirectoryPageSize, entries.size() - first);
  // The surplus rows have to go before the loop below, which uses the id of each remaining radio
  // button as an index into `entries`. With two rows shown, 301 and 302 stay and 303 onwards are
  // erased.
  std::erase_if(dialog.Controls, [&](const TControlTemplate& c) {
    return c.Kind == TControlKind::RadioButton && c.Id >= DirectoryFirstRow + static_cast<int>(shown);
  });
  for (TControlTemplate& c : dialog.Controls) {
    if (c.Kind == TControlKind::RadioButton)
      c.Text = DirectoryRowText(entries[first + (c.Id - DirectoryFirstRow)]);
    if (c.Id == DirectoryHeading) c.Text = Heading(entries.size(), first, shown, unreadable);
    const bool needsEntry = c.Id == 1 || c.Id == DirectoryEdit || c.Id == DirectoryRemove;
    if (c.Kind == TControlKind::PushButton &&
        ((needsEntry && entries.empty()) || (c.Id == DirectoryMore && entries.size() <= DirectoryPageSize)))
      c.Disabled = true;
  }
  return dialog;
}

// Writes the entry (under its new name, the old one taken out when it was renamed), or takes the
// entry `remove` out; false, told in a box, when the file was not written.
bool Save(IMessageBox& box, const std::string& iniPath, const TDirectoryEntry* entry,
          const std::string& remove) {
  std::string why;
  bool written;
  if (!entry) {
    written = WritePrivateProfileStrings({{DirectorySection, remove, "", true}}, iniPath, &why);
  } else {
    const std::string value = DirectoryValue(*entry);
    // A change of case alone, "Home" to "HOME", does not count as a rename, and neither does an
    // added entry, whose `remove` is empty.
    const bool renamed = !remove.empty() && !EqualsIgnoringAsciiCase(remove, entry->Name);
    // A rename passes the removal and the new key in one call, so there is no moment between two
    // writes when the entry is missing or there twice.
    written = renamed ? WritePrivateProfileStrings(
                            {{DirectorySection, remove, "", true}, {DirectorySection, entry->Name, value}},
                            iniPath, &why)
                      : WritePrivateProfileStrings({{DirectorySection, entry->Name, value}}, iniPath, &why);
  }
  if (!written)
    box.MessageBox(
        "The directory is not saved in " + iniPath + ": " + (why.empty() ? "it cannot hold the entry" : why),
        Caption, MB_OK | MB_ICONEXCLAMATION);
  return written;
}

// The editor, filled from `entry`, until it closes on Cancel or on OK with an entry that can be one
// (a fault is told and the editor opens again with what was typed). True with entry replaced on OK.
bool EditEntry(IDialogHost& host, IMessageBox& box, const std::vector<TDirectoryEntry>& entries,
               const std::string& replacing, TDirectoryEntry& entry) {
  const TDialogTemplate& dialog = DialogTemplate("DIRECTORYENTRY");
  // A field would cut what the file holds, and saving would lose the rest.
  for (const auto& [id, text] :
       {std::pair{EntryNameEdit, &entry.Name}, std::pair{EntryAddressEdit, &entry.Address}})
    if (text->size() >= static_cast<std::size_t>(dialog.Find(id)->FieldSize)) {
      // The size test is >=, so a field of size 51 takes at most 50 bytes of text. The name may be
      // the very text that is too long, so the message shows only its first 40 bytes.
      box.MessageBox(
          "The entry \"" + entry.Name.substr(0, 40) + "\" is too long to edit here; edit Tavlin.ini itself.",
          Caption, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  // Filled once, outside the loop: that is how typed text survives a rejected OK.
  TTransferRecord record(dialog);
  record.SetText(EntryNameEdit, entry.Name);
  record.SetText(EntryAddressEdit, entry.Address);
  record.SetText(EntryEncodingEdit, entry.Encoding);
  record.SetText(EntryEmulationEdit, entry.Emulation);
  // A missing size gives an empty field rather than "0x0"; 80 columns by 25 rows gives "80x25".
  record.SetText(EntrySizeEdit, entry.Columns && entry.Rows
                                    ? std::to_string(entry.Columns) + "x" + std::to_string(entry.Rows)
                                    : std::string());
  for (;;) {
    if (!host.ExecDialog(dialog, record)) return false;
    std::string why;
    TDirectoryEntry edited;
    if (EntryFromFields(record, entries, replacing, edited, why)) {
      entry = std::move(edited);
      return true;
    }
    box.MessageBox(why, Caption, MB_OK | MB_ICONEXCLAMATION);
  }
}

}  // namespace

std::string DirectoryPortKind(const TDirectoryEntry& entry) {
  const std::string& a = entry.Address;
  // An address with neither "://" nor a leading "exec:" is not parsed: a leading "/" makes it a
  // device, and anything else, an empty address included, is left to the port in use.
  if (a.find("://") == std::string::npos && a.rfind("exec:", 0) != 0)
    return !a.empty() && a.front() == '/' ? "device" : "modem or telnet";
  const auto line = ParseLineAddress(a);
  if (!line) return "not a line";
  // Device leaves the switch for the return below it, which also gives the function a value after
  // the switch.
  switch (line->Kind) {
    case TLineKind::Telnet: return "telnet";
    case TLineKind::Tcp: return "tcp";
    case TLineKind::Program: return "program";
    case TLineKind::Modem: return "internet modem";
    case TLineKind::Device: break;
  }
  return "device";
}

std::string DirectoryRowText(const TDirectoryEntry& entry) {
  std::string text = entry.Name + "    " + entry.Address + "    (" + DirectoryPortKind(entry);
  if (!entry.Encoding.empty()) text += ", " + entry.Encoding;
  if (!entry.Emulation.empty()) text += ", " + entry.Emulation;
  if (entry.Columns && entry.Rows)
    text += ", " + std::to_string(entry.Columns) + "x" + std::to_string(entry.Rows);
  return text + ")";
}

// Stops at the first fault and puts it in `why`. `entry` is assigned only at the very end, so a
// failed check leaves it as it was.
bool EntryFromFields(const TTransferRecord& record, const std::vector<TDirectoryEntry>& entries,
                     const std::string& replacing, TDirectoryEntry& entry, std::string& why) {
  const std::string name = Trimmed(record.Text(EntryNameEdit));
  const std::string address = Trimmed(record.Text(EntryAddressEdit));
  const std::string encoding = Trimmed(record.Text(EntryEncodingEdit));
  const std::string emulation = Trimmed(record.Text(EntryEmulationEdit));
  const std::string size = Trimmed(record.Text(EntrySizeEdit));
  if (name.empty()) {
    why = "The entry needs a name.";
    return false;
  }
  // front() relies on the empty name having been turned away above. In an INI file "=" ends the
  // key, brackets enclose a section's name and a leading ";" starts a comment, so such a name
  // would not read back as a key.
  if (name.find_first_of("=[]") != std::string::npos || name.front() == ';') {
    why = "A name cannot hold \"=\", \"[\" or \"]\", nor begin with \";\": \"" + name + "\".";
    return false;
  }
  // The entry being edited is passed over by its old name, so it may keep that name or change its
  // case. For a new entry `replacing` is empty and matches no named entry, so all names count.
  for (const TDirectoryEntry& other : entries)
    if (EqualsIgnoringAsciiCase(other.Name, name) && !EqualsIgnoringAsciiCase(other.Name, replacing)) {
      why = "There is an entry named \"" + other.Name + "\" already.";
      return false;
    }
  if (!encoding.empty() && !ParseHostEncoding(encoding)) {
    why = "\"" + encoding + "\" is no encoding Tavlin knows: gb2312, gbk, gb18030, big5, utf-8 or hz.";
    return false;
  }
  if (!emulation.empty() && !ParseEmulation(emulation)) {
    why = "\"" + emulation + "\" is no emulation: tavlin or ansi.";
    return false;
  }
  // Puts the fields together as one value, such as "host:23, encoding=gbk, size=80x25", and parses
  // it again. The size has no check of its own before this, so a bad one is found by
  // ParseDirectoryEntry.
  std::string value = address;
  if (!encoding.empty()) value += ", encoding=" + encoding;
  if (!emulation.empty()) value += ", emulation=" + emulation;
  if (!size.empty()) value += ", size=" + size;
  TDirectoryEntry parsed;
  std::string problem;
  if (!ParseDirectoryEntry(name, value, parsed, problem)) {
    why = "The entry cannot be saved: " + problem + ".";
    return false;
  }
  // An address holding ", word=" would be read back as options.
  if (parsed.Address != address) {
    why = "An address cannot hold a comma followed by a word and \"=\": \"" + address + "\".";
    return false;
  }
  // Only an address that names its kind of line is parsed here; others, such as a phone number or
  // a bare host, pass as they are.
  if (parsed.Address.find("://") != std::string::npos || parsed.Address.rfind("exec:", 0) == 0) {
    std::string bad;
    if (!ParseLineAddress(parsed.Address, &bad)) {
      why = "\"" + parsed.Address + "\": " + bad + ".";
      return false;
    }
  }
  entry = std::move(parsed);
  return true;
}

void RunDirectoryDialog(IDialogHost& host, IMessageBox& box, const std::string& iniPath,
                        const std::function<void(const TDirectoryEntry&)>& dial) {
  // Both are indexes into the whole list, not rows of the page.
  std::size_t first = 0, chosen = 0;
  for (;;) {
    std::size_t unreadable = 0;
    const std::vector<TDirectoryEntry> entries = LoadEntries(iniPath, unreadable);
    // The list may have shrunk since the last round. If the ninth of nine entries is removed while
    // first and chosen are both 8, first goes back to 0 and chosen to 7, which is on that page. A
    // choice off the page moves to the page's first entry.
    if (first >= entries.size()) first = 0;
    if (chosen >= entries.size()) chosen = entries.empty() ? 0 : entries.size() - 1;
    if (chosen < first || chosen >= first + DirectoryPageSize) chosen = first;
    const TDialogTemplate dialog = ListPage(entries, first, unreadable);
    TTransferRecord record(dialog);
    if (!entries.empty()) record.SetWord(DirectoryFirstRow + static_cast<int>(chosen - first), 1);
    const int button = host.RunDialog(dialog, record);
    // Nothing is left to save on the way out, since each change was written when it was made.
    if (button == 0 || button == 2) return;
    // The marked row is read back before the button is handled, because Dial, Edit and Remove act
    // on `chosen`. The loop keeps to the rows ListPage left in the dialog.
    for (int row = 0; row < DirectoryPageSize && first + row < entries.size(); ++row)
      if (record.Word(DirectoryFirstRow + row)) chosen = first + static_cast<std::size_t>(row);
    // Null when the list is empty, so the cases test it before use. It points into this round's
    // list and must not be kept beyond the round.
    const TDirectoryEntry* current = entries.empty() ? nullptr : &entries[chosen];
    switch (button) {
      case 1:
        if (!current) break;
        // The reference lasts only as long as this round's list; a callback that needs the entry
        // later has to copy it.
        dial(*current);
        return;
      case DirectoryAdd: {
        TDirectoryEntry entry;
        if (EditEntry(host, box, entries, "", entry) && Save(box, iniPath, &entry, "")) {
          // The new entry is the last; it is the one chosen on its page.
          chosen = entries.size();
          // `entries` is still the list from before the add, so its size is the new entry's index.
          // The division rounds down to the start of a page: index 17 gives 17 / 8 * 8 = 16.
          first = chosen / DirectoryPageSize * DirectoryPageSize;
        }
        break;
      }
      case DirectoryEdit: {
        if (!current) break;
        // The editor works on a copy, so current->Name keeps the old name that Save needs to tell
        // a rename.
        TDirectoryEntry entry = *current;
        if (EditEntry(host, box, entries, current->Name, entry)) Save(box, iniPath, &entry, current->Name);
        break;
      }
      case DirectoryRemove:
        if (current && box.MessageBox("Remove the entry \"" + current->Name + "\"?", Caption,
                                      MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
          Save(box, iniPath, nullptr, current->Name);
        break;
      case DirectoryMore:
        // Goes back to the first page after the last: with 20 entries the pages start at 0, 8, 16
        // and 0 again.
        first = first + DirectoryPageSize < entries.size() ? first + DirectoryPageSize : 0;
        chosen = first;
        break;
      default: return;
    }
  }
}

}  // namespace tavlin
