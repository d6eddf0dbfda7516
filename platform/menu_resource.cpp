// Menus from their resource scripts (resources/menu): keywords in any case, texts in quotes with ""
// for a quote, // comments.
#include <string>
#include <vector>

#include "core/ascii.h"
#include "platform/menu.h"
#include "platform/resource_script.h"
#include "platform/resources.h"

namespace tavlin {

namespace {

constexpr TScriptSyntax MenuSyntax{.Comment = "//", .BackslashEscapes = false, .Marks = ","};

// Recursive descent over the token list with one shared position, Pos. A token is tested with Is,
// IsWord or IsMark before Next takes it, because Next itself checks no bounds; past the last token
// those tests are all false.
class TParser {
 public:
  // Resource is only a view, so the name passed in must outlive the parser.
  TParser(std::string_view script, std::string_view resource)
      : Tokens(TokenizeScript(script, MenuSyntax, resource)), Resource(resource) {}

  TMenu Menu() {
    TMenu menu;
    menu.Name = Expect(TScriptToken::Word, "menu name").Value;
    ExpectWord("MENU");
    ExpectWord("BEGIN");
    // When the script ends without END, IsWord is false and ExpectWord then fails, so the loop
    // cannot run past the tokens.
    while (!IsWord("END")) {
      ExpectWord("POPUP");
      menu.Popups.push_back(Popup());
    }
    Next();
    if (!AtEnd()) Fail("text after the menu's END");
    return menu;
  }

 private:
  // Entered with POPUP already taken; takes everything through the matching END, so a nested
  // pop-up leaves its parent at the next item.
  TMenuItem Popup() {
    TMenuItem popup;
    popup.Text = Expect(TScriptToken::Text, "pop-up text").Value;
    if (IsMark(',')) {
      Next();
      ExpectWord("HELP");
      popup.RightJustify = true;
    }
    ExpectWord("BEGIN");
    while (!IsWord("END")) {
      if (IsWord("POPUP")) {
        Next();
        popup.Items.push_back(Popup());
        continue;
      }
      ExpectWord("MENUITEM");
      TMenuItem item;
      if (IsWord("SEPARATOR")) {
        Next();
        item.Separator = true;
      } else {
        item.Text = Expect(TScriptToken::Text, "item text").Value;
        if (!IsMark(',')) Fail("expected ','");
        Next();
        item.Command = CommandNumber();
      }
      popup.Items.push_back(item);
    }
    Next();
    return popup;
  }

  int CommandNumber() {
    const std::string& digits = Expect(TScriptToken::Word, "command number").Value;
    for (const char c : digits)
      if (!std::isdigit(static_cast<unsigned char>(c))) Fail("expected command number");
    // Five digits at most keeps the value within int, so stoi cannot overflow: 99999 passes,
    // 100000 is refused.
    if (digits.size() > 5) Fail("command number too large");
    return std::stoi(digits);
  }

  bool AtEnd() const { return Pos == Tokens.size(); }
  const TScriptToken& Next() { return Tokens[Pos++]; }
  bool Is(TScriptToken::TKind kind) const { return !AtEnd() && Tokens[Pos].Kind == kind; }
  bool IsWord(const char* w) const {
    return Is(TScriptToken::Word) && EqualsIgnoringAsciiCase(Tokens[Pos].Value, w);
  }
  bool IsMark(char mark) const { return Is(TScriptToken::Mark) && Tokens[Pos].Value[0] == mark; }
  // A fault at the end of the script is on the line of its last token.
  [[noreturn]] void Fail(const std::string& what) const {
    const int line = Tokens.empty() ? 1 : Tokens[AtEnd() ? Pos - 1 : Pos].Line;
    throw TResourceError(Resource, line, what);
  }
  const TScriptToken& Expect(TScriptToken::TKind kind, const char* what) {
    if (!Is(kind)) Fail(std::string("expected ") + what);
    return Next();
  }
  void ExpectWord(const char* w) {
    if (!IsWord(w)) Fail(std::string("expected ") + w);
    Next();
  }

  std::vector<TScriptToken> Tokens;
  std::string_view Resource;
  std::size_t Pos = 0;
};

}  // namespace

TMenu ParseMenu(std::string_view script, std::string_view resource) {
  return TParser(script, resource).Menu();
}

TMenu LoadMenu(std::string_view name) {
  // The path also serves as the resource name in parse errors.
  const std::string path = ResourcePath("menu", name, "rc");
  const std::string_view script = EmbeddedResource(path);
  if (script.empty()) throw TResourceError("no menu resource " + std::string(name));
  return ParseMenu(script, path);
}

namespace {

// The item of that command number, in a pop-up or one within it; null when there is none.
template <class TItems>
auto FindMenuItem(TItems& items, int command) -> decltype(&items[0]) {
  // Depth first, the first match wins. A template so that a const menu yields a const pointer and
  // a mutable one an editable pointer.
  for (auto& item : items) {
    // A pop-up with items keeps Command 0 and is passed over here; its items are searched next.
    if (!item.Separator && item.Command == command && item.Items.empty()) return &item;
    if (auto* inner = FindMenuItem(item.Items, command)) return inner;
  }
  return nullptr;
}

}  // namespace

bool SetMenuItemText(TMenu& menu, int command, std::string_view text) {
  // The pointer leads into the menu's own vectors, so the change is made in place.
  TMenuItem* item = FindMenuItem(menu.Popups, command);
  if (item) item->Text = std::string(text);
  return item != nullptr;
}

bool MenuItemChecked(const TMenu& menu, int command) {
  const TMenuItem* item = FindMenuItem(menu.Popups, command);
  // An unknown command reads as unchecked.
  return item && item->Checked;
}

bool SetMenuItemChecked(TMenu& menu, int command, bool checked) {
  TMenuItem* item = FindMenuItem(menu.Popups, command);
  if (item) item->Checked = checked;
  return item != nullptr;
}

}  // namespace tavlin
