// Reads the text form of dialog templates (described at the top of resources/dialogs/dialogs.dlg)
// and serves the templates built into the program.
#include <charconv>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/dialog_template.h"
#include "platform/resource_script.h"
#include "platform/resources.h"

namespace tavlin {

namespace {

// Turns dialog script text into TDialogTemplate values and keeps the built-in set for lookup by
// name. The tokenizer splits the text; Dialogs regroups the tokens by line number and treats each
// group as one statement: a dialog head, a control, or end. A head opens a dialog, control lines
// add to it, and end runs the checks that need the whole dialog before storing it. Every fault
// throws through Fail with the line being read, so a caller gets either the complete list or
// nothing. DialogTemplate parses the embedded text on its first call and attaches the icon
// pictures then.
constexpr TScriptSyntax TemplateSyntax{.Comment = "#", .BackslashEscapes = true, .Marks = ""};
constexpr std::string_view BuiltInTemplates = "dialogs/dialogs.dlg";

using TLine = std::span<const TScriptToken>;  // one line's tokens

bool Quoted(const TScriptToken& t) { return t.Kind == TScriptToken::Text; }

std::optional<TControlKind> KindNamed(std::string_view word) {
  static const std::map<std::string_view, TControlKind> kinds{
      {"groupbox", TControlKind::GroupBox},  {"label", TControlKind::Label},
      {"edit", TControlKind::Edit},          {"radio", TControlKind::RadioButton},
      {"button", TControlKind::PushButton},  {"hline", TControlKind::HorizontalLine},
      {"vline", TControlKind::VerticalLine}, {"icon", TControlKind::Icon}};
  auto it = kinds.find(word);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

// One statement a line: a dialog's head, a control, or end.
class TTemplateParser {
 public:
  explicit TTemplateParser(std::string_view resource) : Resource(resource) {}

  std::vector<TDialogTemplate> Dialogs(std::string_view text) {
    std::vector<TDialogTemplate> dialogs;
    // Holds the dialog between its head and its end; empty means that only a head is acceptable
    // next.
    std::optional<TDialogTemplate> open;
    const std::vector<TScriptToken> all = TokenizeScript(text, TemplateSyntax, Resource);
    for (auto first = all.begin(); first != all.end();) {
      // Gathers the run of tokens sharing a line number. The run holds at least the token at
      // first, so tokens[0] below is valid and the loop advances.
      auto last = first;
      while (last != all.end() && last->Line == first->Line) ++last;
      const TLine tokens(first, last);
      first = last;
      LineNo = tokens[0].Line;
      // A quoted first token becomes an empty word, so "end" in quotes is not taken for the
      // keyword and falls through to the control branch, which refuses it.
      const std::string& word = Quoted(tokens[0]) ? std::string() : tokens[0].Value;
      if (word == "dialog") {
        if (open) Fail("dialog " + open->Name + " has no end");
        // Seven tokens are the keyword, name, caption and four numbers. The count is tested first
        // because the other two tests index into the line.
        if (tokens.size() != 7 || Quoted(tokens[1]) || !Quoted(tokens[2]))
          Fail("expected: dialog NAME \"Caption\" x y width height");
        open.emplace();
        open->Name = tokens[1].Value;
        open->Caption = tokens[2].Value;
        open->Rect = Rect(tokens, 3);
        // Names are compared with the finished dialogs, exact in case. Lookup returns the first
        // match, so a second dialog of the same name could never be reached.
        for (const auto& d : dialogs)
          if (d.Name == open->Name) Fail("dialog " + d.Name + " defined twice");
      } else if (word == "end") {
        if (!open) Fail("end without dialog");
        if (tokens.size() != 1) Fail("text after end");
        Check(*open);
        dialogs.push_back(std::move(*open));
        // Moving the value out leaves the optional engaged; without the reset the next head would
        // be reported as following an unfinished dialog.
        open.reset();
      } else {
        if (!open) Fail("control outside a dialog");
        open->Controls.push_back(Control(tokens));
      }
    }
    if (open) Fail("dialog " + open->Name + " has no end");
    return dialogs;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw TResourceError(Resource, LineNo, what); }

  // The whole token must be a decimal int: "12x", "+5", an empty value, a quoted "12" and a number
  // too large for int all fail. A minus sign is accepted here, so callers check the range
  // themselves.
  int Number(const TScriptToken& t, const std::string& what) const {
    int value = 0;
    const char* first = t.Value.data();
    const char* last = first + t.Value.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (Quoted(t) || ec != std::errc() || end != last) Fail("bad " + what + " '" + t.Value + "'");
    return value;
  }

  // Reads four numbers starting at index at. The corner may be 0 but not negative, while width and
  // height must be at least 1.
  TDialogRect Rect(TLine tokens, std::size_t at) const {
    if (tokens.size() < at + 4) Fail("a place needs x, y, width and height");
    TDialogRect r{Number(tokens[at], "x"), Number(tokens[at + 1], "y"), Number(tokens[at + 2], "width"),
                  Number(tokens[at + 3], "height")};
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0) Fail("place out of range");
    return r;
  }

  TControlTemplate Control(TLine tokens) const {
    TControlTemplate c;
    auto kind = Quoted(tokens[0]) ? std::nullopt : KindNamed(tokens[0].Value);
    if (!kind) Fail("unknown control kind '" + tokens[0].Value + "'");
    c.Kind = *kind;
    if (tokens.size() < 7) Fail("a control needs kind, id, text and place");
    // A bare dash means no id. A numeric id must fit 16 bits, which also keeps a written -1 from
    // passing as NoControlId.
    if (!Quoted(tokens[1]) && tokens[1].Value == "-") {
      c.Id = NoControlId;
    } else {
      c.Id = Number(tokens[1], "id");
      if (c.Id < 0 || c.Id > 0xFFFF) Fail("id out of range");
    }
    if (!Quoted(tokens[2])) Fail("a control's text must be quoted");
    c.Text = tokens[2].Value;
    c.Rect = Rect(tokens, 3);
    // Options follow the seven fixed tokens in any order; when one is repeated, the last value
    // stands.
    for (std::size_t i = 7; i < tokens.size(); ++i) {
      const std::string& opt = tokens[i].Value;
      const auto eq = opt.find('=');
      const std::string key = opt.substr(0, eq);
      if (Quoted(tokens[i])) Fail("unexpected text '" + opt + "'");
      if (eq != std::string::npos) {
        // The part after '=' is wrapped as a Word token so that Number can read it and name the
        // key in its message: "size=24" gives key "size" and value 24. Zero is refused because 0
        // in these fields means the option was not given.
        const int value = Number(TScriptToken{TScriptToken::Word, opt.substr(eq + 1), LineNo}, key);
        if (value <= 0) Fail(key + " must be positive");
        if (key == "group")
          c.Group = value;
        else if (key == "tab")
          c.TabOrder = value;
        else if (key == "size")
          c.FieldSize = value;
        else
          Fail("unknown option '" + key + "'");
      } else if (opt == "default") {
        c.Default = true;
      } else if (opt == "centre") {
        c.Centred = true;
      } else if (opt == "disabled") {
        c.Disabled = true;
      } else {
        Fail("unknown option '" + opt + "'");
      }
    }
    // These rules wait until all options are read, since their order is free. Edits and radio
    // buttons are the kinds a transfer record stores by id, hence the need for one.
    const bool bound = c.Kind == TControlKind::Edit || c.Kind == TControlKind::RadioButton;
    if (bound && c.Id == NoControlId) Fail("edits and radio buttons need an id");
    // A field of 2 bytes holds one character and its terminator, the smallest edit that can accept
    // input.
    if (c.Kind == TControlKind::Edit && c.FieldSize < 2) Fail("an edit needs size=2 or more");
    if (c.Kind != TControlKind::Edit && c.FieldSize) Fail("only edits have a size");
    if (c.Kind == TControlKind::RadioButton && !c.Group) Fail("a radio button needs a group");
    if (c.Default && c.Kind != TControlKind::PushButton) Fail("only push buttons can be default");
    return c;
  }

  // Compares each control with those before it, so every pair is met once. Controls without an id
  // or tab position may repeat freely. It runs at the end statement, so a duplicate is reported on
  // that line.
  void Check(const TDialogTemplate& d) const {
    bool seenDefault = false;
    for (std::size_t i = 0; i < d.Controls.size(); ++i) {
      const auto& c = d.Controls[i];
      if (c.Default) {
        if (seenDefault) Fail(d.Name + " has two default buttons");
        seenDefault = true;
      }
      for (std::size_t j = 0; j < i; ++j) {
        const auto& o = d.Controls[j];
        if (c.Id != NoControlId && o.Id == c.Id) Fail(d.Name + " uses id " + std::to_string(c.Id) + " twice");
        if (c.TabOrder && o.TabOrder == c.TabOrder)
          Fail(d.Name + " uses tab " + std::to_string(c.TabOrder) + " twice");
      }
    }
  }

  std::string_view Resource;
  int LineNo = 0;
};

}  // namespace

std::vector<TDialogTemplate> ParseDialogTemplates(std::string_view text, std::string_view resource) {
  return TTemplateParser(resource).Dialogs(text);
}

const TDialogTemplate& DialogTemplate(std::string_view name) {
  // Parsed once; the built-in text is checked by the tests, so a fault here is a build fault.
  static const std::vector<TDialogTemplate> builtIn = [] {
    auto dialogs = ParseDialogTemplates(EmbeddedResource(BuiltInTemplates), BuiltInTemplates);
    for (auto& d : dialogs)
      for (auto& c : d.Controls)
        if (c.Kind == TControlKind::Icon) c.Image = LoadIcon(c.Text);
    return dialogs;
  }();
  for (const auto& d : builtIn)
    if (d.Name == name) return d;
  throw std::out_of_range("no dialog template " + std::string(name));
}

}  // namespace tavlin
