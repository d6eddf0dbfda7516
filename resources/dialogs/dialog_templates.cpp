// Reads the text form of dialog templates (described at the top of dialogs.dlg) and serves the
// templates built into the program.
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/dialog_template.h"

namespace tavlin {

std::string_view EmbeddedResource(std::string_view name);  // generated at build time

namespace {

// Quoted keeps apart words that look alike: a bare - means no id while "-" is text, and an empty
// "" still counts as a token.
struct TToken {
  std::string Text;
  bool Quoted = false;
};

// Each format error leaves by this exception. Because it never returns, callers go straight on
// after a failed check, as Control does when it dereferences kind.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw std::invalid_argument("dialog templates, line " + std::to_string(line) + ": " + what);
}

// Splits one line into bare words and quoted texts. For example, label - "a \"b\"" 5 5 40 8 # note
// gives seven tokens, the third holding a "b" with Quoted set. Blank and comment-only lines give
// an empty list, which the parser skips.
std::vector<TToken> Tokenize(std::string_view line, int lineNo) {
  std::vector<TToken> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {  // a comment runs to the end of the line
      break;
    } else if (c == '"') {
      TToken t{"", true};
      ++i;
      for (;;) {
        if (i >= line.size()) Fail(lineNo, "unterminated text");
        char d = line[i++];
        if (d == '"') break;
        if (d == '\\') {
          if (i >= line.size()) Fail(lineNo, "unterminated text");
          d = line[i++];
          if (d != '"' && d != '\\') Fail(lineNo, std::string("unknown escape \\") + d);
        }
        t.Text += d;
      }
      tokens.push_back(std::move(t));
    } else {
      TToken t;
      // Only blanks end a bare word, so a # inside one is kept as part of it and starts a comment
      // only at the beginning of a token.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (line[i] == '"') Fail(lineNo, "quote inside a word");
        t.Text += line[i++];
      }
      tokens.push_back(std::move(t));
    }
  }
  return tokens;
}

// The whole token must be a decimal int: an empty string, trailing characters as in 12x, a leading
// plus or an overflowing value all fail. A minus sign passes here, so callers check the range
// themselves. what names the value in the message.
int Number(const TToken& t, int lineNo, const char* what) {
  int value = 0;
  const char* first = t.Text.data();
  const char* last = first + t.Text.size();
  auto [end, ec] = std::from_chars(first, last, value);
  if (t.Quoted || ec != std::errc() || end != last) Fail(lineNo, std::string("bad ") + what + " '" + t.Text + "'");
  return value;
}

// Reads four tokens from index at. The braces evaluate left to right, so the first bad number is
// the one reported. Zero is allowed for x and y but not for width or height.
TDialogRect Rect(const std::vector<TToken>& tokens, std::size_t at, int lineNo) {
  if (tokens.size() < at + 4) Fail(lineNo, "a place needs x, y, width and height");
  TDialogRect r{Number(tokens[at], lineNo, "x"), Number(tokens[at + 1], lineNo, "y"),
                Number(tokens[at + 2], lineNo, "width"), Number(tokens[at + 3], lineNo, "height")};
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0) Fail(lineNo, "place out of range");
  return r;
}

std::optional<TControlKind> KindNamed(std::string_view word) {
  static const std::map<std::string_view, TControlKind> kinds{
      {"groupbox", TControlKind::GroupBox}, {"label", TControlKind::Label},
      {"edit", TControlKind::Edit},         {"radio", TControlKind::RadioButton},
      {"button", TControlKind::PushButton}, {"hline", TControlKind::HorizontalLine},
      {"vline", TControlKind::VerticalLine}, {"icon", TControlKind::Icon}};
  auto it = kinds.find(word);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

// Builds one control from its line: kind, id, quoted text, four place numbers, then options in any
// order. The caller guarantees at least one token. Rules that tie options to the kind wait until
// all options are read.
TControlTemplate Control(const std::vector<TToken>& tokens, int lineNo) {
  TControlTemplate c;
  auto kind = tokens[0].Quoted ? std::nullopt : KindNamed(tokens[0].Text);
  if (!kind) Fail(lineNo, "unknown control kind '" + tokens[0].Text + "'");
  c.Kind = *kind;
  // Must come before tokens 1 to 6 are indexed below; the options start at index 7.
  if (tokens.size() < 7) Fail(lineNo, "a control needs kind, id, text and place");
  if (!tokens[1].Quoted && tokens[1].Text == "-") {
    c.Id = NoControlId;
  } else {
    c.Id = Number(tokens[1], lineNo, "id");
    if (c.Id < 0 || c.Id > 0xFFFF) Fail(lineNo, "id out of range");
  }
  if (!tokens[2].Quoted) Fail(lineNo, "a control's text must be quoted");
  c.Text = tokens[2].Text;
  c.Rect = Rect(tokens, 3, lineNo);
  for (std::size_t i = 7; i < tokens.size(); ++i) {
    const std::string& opt = tokens[i].Text;
    // Without = the key is the whole word. With size=20, key is size and the rest goes through
    // Number as an unquoted token, so an empty value as in size= fails there.
    const auto eq = opt.find('=');
    const std::string key = opt.substr(0, eq);
    if (tokens[i].Quoted) Fail(lineNo, "unexpected text '" + opt + "'");
    if (eq != std::string::npos) {
      const int value = Number(TToken{opt.substr(eq + 1)}, lineNo, key.c_str());
      // Options must be positive because 0 stands for not given in the checks on Group, TabOrder
      // and FieldSize.
      if (value <= 0) Fail(lineNo, key + " must be positive");
      if (key == "group") c.Group = value;
      else if (key == "tab") c.TabOrder = value;
      else if (key == "size") c.FieldSize = value;
      else Fail(lineNo, "unknown option '" + key + "'");
    } else if (opt == "default") {
      c.Default = true;
    } else if (opt == "centre") {
      c.Centred = true;
    } else if (opt == "disabled") {
      c.Disabled = true;
    } else {
      Fail(lineNo, "unknown option '" + opt + "'");
    }
  }
  // Rules that depend on kind and options together.
  const bool bound = c.Kind == TControlKind::Edit || c.Kind == TControlKind::RadioButton;
  if (bound && c.Id == NoControlId) Fail(lineNo, "edits and radio buttons need an id");
  if (c.Kind == TControlKind::Edit && c.FieldSize < 2) Fail(lineNo, "an edit needs size=2 or more");
  if (c.Kind != TControlKind::Edit && c.FieldSize) Fail(lineNo, "only edits have a size");
  if (c.Kind == TControlKind::RadioButton && !c.Group) Fail(lineNo, "a radio button needs a group");
  if (c.Default && c.Kind != TControlKind::PushButton) Fail(lineNo, "only push buttons can be default");
  return c;
}

// Rules that span a whole dialog, so they run at its end line and report that line's number. Each
// control is compared with those before it, which finds every duplicate pair once; controls
// without an id or a tab order are left out of that comparison.
void Check(const TDialogTemplate& d, int lineNo) {
  bool seenDefault = false;
  for (std::size_t i = 0; i < d.Controls.size(); ++i) {
    const auto& c = d.Controls[i];
    if (c.Default) {
      if (seenDefault) Fail(lineNo, d.Name + " has two default buttons");
      seenDefault = true;
    }
    for (std::size_t j = 0; j < i; ++j) {
      const auto& o = d.Controls[j];
      if (c.Id != NoControlId && o.Id == c.Id) Fail(lineNo, d.Name + " uses id " + std::to_string(c.Id) + " twice");
      if (c.TabOrder && o.TabOrder == c.TabOrder)
        Fail(lineNo, d.Name + " uses tab " + std::to_string(c.TabOrder) + " twice");
    }
  }
}

}  // namespace

// One pass over the lines, with open holding the dialog between its dialog and end lines. Any
// fault throws, so the caller gets either all the dialogs or none.
std::vector<TDialogTemplate> ParseDialogTemplates(std::string_view text) {
  std::vector<TDialogTemplate> dialogs;
  std::optional<TDialogTemplate> open;
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    // The last line may lack its newline. Lines are counted before empty ones are skipped, so
    // messages give the true line number.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    const auto tokens = Tokenize(line, lineNo);
    if (tokens.empty()) continue;
    // A quoted first token becomes an empty word, so "end" in quotes is not taken as a keyword but
    // falls to the control branch, which refuses it.
    const std::string& word = tokens[0].Quoted ? std::string() : tokens[0].Text;
    if (word == "dialog") {
      if (open) Fail(lineNo, "dialog " + open->Name + " has no end");
      if (tokens.size() != 7 || tokens[1].Quoted || !tokens[2].Quoted)
        Fail(lineNo, "expected: dialog NAME \"Caption\" x y width height");
      open.emplace();
      open->Name = tokens[1].Text;
      open->Caption = tokens[2].Text;
      open->Rect = Rect(tokens, 3, lineNo);
      for (const auto& d : dialogs)
        if (d.Name == open->Name) Fail(lineNo, "dialog " + d.Name + " defined twice");
    } else if (word == "end") {
      if (!open) Fail(lineNo, "end without dialog");
      if (tokens.size() != 1) Fail(lineNo, "text after end");
      Check(*open, lineNo);
      dialogs.push_back(std::move(*open));
      // Moving the dialog out leaves the optional engaged, so without this reset the next dialog
      // line would be refused as nested.
      open.reset();
    } else {
      if (!open) Fail(lineNo, "control outside a dialog");
      open->Controls.push_back(Control(tokens, lineNo));
    }
  }
  if (open) Fail(lineNo, "dialog " + open->Name + " has no end");
  return dialogs;
}

// The returned reference stays valid for the rest of the run, since the list is static and never
// changes. An unknown name throws std::out_of_range.
const TDialogTemplate& DialogTemplate(std::string_view name) {
  // Parsed once; the built-in text is checked by the tests, so a fault here is a build fault.
  static const std::vector<TDialogTemplate> builtIn = [] {
    auto dialogs = ParseDialogTemplates(EmbeddedResource("dialogs.dlg"));
    // An icon's text names its picture: the resource looked up is that text with .xpm added.
    for (auto& d : dialogs)
      for (auto& c : d.Controls)
        if (c.Kind == TControlKind::Icon) c.Image = EmbeddedResource(c.Text + ".xpm");
    return dialogs;
  }();
  for (const auto& d : builtIn)
    if (d.Name == name) return d;
  throw std::out_of_range("no dialog template " + std::string(name));
}

}  // namespace tavlin
