/*
 * Reads a menu script in two steps: Tokenize cuts the whole text into tokens that remember their
 * line, then TParser walks them by recursive descent, looking one token ahead, and builds the
 * TMenu. Both steps report bad input by throwing TMenuParseError, so a caller gets a whole menu or
 * none. LoadMenu feeds the built-in script through the same path.
 */
#include "app/menu_resource.h"

#include <cctype>
#include <string>
#include <vector>

namespace tavlin {

// Without extern a const array at namespace scope would be private to its own source file. It must
// end in a NUL, since its conversion to string_view measures it that way.
extern const char Menu1Resource[];

namespace {

// Text holds a String without its outer quotes and with doubled quotes made single, and a Number
// as its digits. Line serves the error messages.
struct TToken {
  enum Kind { Word, String, Number, Comma, End } K = End;
  std::string Text;
  int Line = 0;
};

std::vector<TToken> Tokenize(std::string_view s) {
  std::vector<TToken> out;
  int line = 1;
  size_t i = 0;
  auto fail = [&](const std::string& what) {
    throw TMenuParseError("menu script line " + std::to_string(line) + ": " + what);
  };
  while (i < s.size()) {
    const char c = s[i];
    // Must come before the isspace test, which also accepts '\n' and would skip it without
    // counting the line.
    if (c == '\n') { ++line; ++i; continue; }
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == ',') { out.push_back({TToken::Comma, ",", line}); ++i; continue; }
    if (c == '"') {
      std::string text;
      ++i;
      for (;;) {
        // As a text cannot run past its line, the loop never has to count lines itself.
        if (i >= s.size() || s[i] == '\n') fail("unterminated text");
        if (s[i] == '"') {
          // "" inside a text stands for one quote, as in resource scripts.
          if (i + 1 < s.size() && s[i + 1] == '"') { text += '"'; i += 2; continue; }
          ++i;
          break;
        }
        text += s[i++];
      }
      out.push_back({TToken::String, text, line});
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::string num;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) num += s[i++];
      // At most 99999, so the std::stoi in Popup cannot overflow.
      if (num.size() > 5) fail("command number too large");
      out.push_back({TToken::Number, num, line});
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::string word;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) word += s[i++];
      out.push_back({TToken::Word, word, line});
      continue;
    }
    fail(std::string("unexpected character '") + c + "'");
  }
  // The parser depends on this last token: Peek always has something to look at, and Next never
  // steps past it.
  out.push_back({TToken::End, "", line});
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class TParser {
 public:
  explicit TParser(std::vector<TToken> tokens) : Tokens(std::move(tokens)) {}

  TMenu Menu() {
    TMenu menu;
    menu.Name = Expect(TToken::Word, "menu name").Text;
    ExpectWord("MENU");
    ExpectWord("BEGIN");
    // A script that stops early cannot loop here: the End token is not the word END, so ExpectWord
    // throws.
    while (!IsWord("END")) {
      ExpectWord("POPUP");
      menu.Popups.push_back(Popup());
    }
    Next();
    if (Peek().K != TToken::End) Fail("text after the menu's END");
    return menu;
  }

 private:
  // Called with the word POPUP already consumed. A pop-up inside a pop-up recurses and consumes
  // its own END, so the loop here goes on with the item after it.
  TMenuItem Popup() {
    TMenuItem popup;
    popup.Text = Expect(TToken::String, "pop-up text").Text;
    if (Peek().K == TToken::Comma) {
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
        item.Text = Expect(TToken::String, "item text").Text;
        Expect(TToken::Comma, "','");
        item.Command = std::stoi(Expect(TToken::Number, "command number").Text);
      }
      popup.Items.push_back(item);
    }
    Next();
    return popup;
  }

  const TToken& Peek() const { return Tokens[Pos]; }
  // The reference stays valid after Pos moves, because Tokens is not changed once the parser is
  // built.
  const TToken& Next() {
    const TToken& t = Tokens[Pos];
    if (t.K != TToken::End) ++Pos;
    return t;
  }
  // Only the script's side is put in upper case, so w must be given in capitals. A quoted "END" is
  // a String and does not count as the keyword.
  bool IsWord(const char* w) const { return Peek().K == TToken::Word && Upper(Peek().Text) == w; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw TMenuParseError("menu script line " + std::to_string(Peek().Line) + ": " + what);
  }
  const TToken& Expect(TToken::Kind k, const char* what) {
    if (Peek().K != k) Fail(std::string("expected ") + what);
    return Next();
  }
  void ExpectWord(const char* w) {
    if (!IsWord(w)) Fail(std::string("expected ") + w);
    Next();
  }

  std::vector<TToken> Tokens;
  size_t Pos = 0;
};

}  // namespace

TMenu ParseMenu(std::string_view script) { return TParser(Tokenize(script)).Menu(); }

TMenu LoadMenu(std::string_view name) {
  if (Upper(std::string(name)) == "MENU_1") return ParseMenu(Menu1Resource);
  throw TMenuParseError("no menu resource " + std::string(name));
}

}  // namespace tavlin
