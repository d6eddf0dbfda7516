#pragma once
// The one reader of the scripts built into the program: the menu script and the dialog templates.
// Both are words, quoted texts and comments that run to the end of the line; they differ only in
// how a comment starts, how a quote is written inside a text and which marks stand on their own.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// A fault in a resource: the message names the resource, the line and what is wrong.
struct TResourceError : std::runtime_error {
  TResourceError(std::string_view resource, int line, std::string_view what);
  explicit TResourceError(const std::string& what) : std::runtime_error(what) {}  // no line to name
};

struct TScriptSyntax {
  std::string_view Comment;       // opens a comment outside a text, such as "//" or "#"
  bool BackslashEscapes = false;  // \" and \\ in a text; without them "" stands for a quote
  std::string_view Marks;         // characters that are tokens of their own, such as ","
};

struct TScriptToken {
  enum TKind { Word, Text, Mark };
  TKind Kind = Word;
  std::string Value;  // a text without its quotes and escapes
  int Line = 0;       // from 1
};

// The script's tokens in order. A word runs to a blank, a mark, a comment or the end of the line;
// a text ends on its line. Throws TResourceError naming the resource and the line of a text without
// its closing quote, an unknown escape or a quote inside a word.
std::vector<TScriptToken> TokenizeScript(std::string_view script, const TScriptSyntax& syntax,
                                         std::string_view resource);

}  // namespace tavlin
