/*
 * Cuts a script into words, quoted texts and marks in one forward pass, each token carrying the
 * line it starts on. The reader keeps a single position that its helpers advance as they consume,
 * so every branch of the main loop has to move it or the pass would not end. Texts and words stop
 * at a line end, which is why the line count changes only in that loop. A fault leaves as an
 * exception, so the caller gets the whole list or none of it.
 */
#include "platform/resource_script.h"

namespace tavlin {

TResourceError::TResourceError(std::string_view resource, int line, std::string_view what)
    : std::runtime_error(std::string(resource) + ", line " + std::to_string(line) + ": " +
                         std::string(what)) {}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Holds views and a reference, not copies, so the script, the syntax and the resource name must
// outlive it.
class TScriptReader {
 public:
  TScriptReader(std::string_view script, const TScriptSyntax& syntax, std::string_view resource)
      : Script(script), Syntax(syntax), Resource(resource) {}

  std::vector<TScriptToken> Tokens() {
    std::vector<TScriptToken> tokens;
    while (At < Script.size()) {
      const char c = Script[At];
      if (c == '\n') {
        ++Line;
        ++At;
      } else if (IsBlank(c)) {
        ++At;
      } else if (CommentHere()) {
        while (At < Script.size() && Script[At] != '\n') ++At;
      } else if (IsMark(c)) {
        tokens.push_back({TScriptToken::Mark, std::string(1, c), Line});
        ++At;
      } else if (c == '"') {
        tokens.push_back({TScriptToken::Text, QuotedText(), Line});
      } else {
        // The branches above have ruled out every character that stops Word at once, so it takes
        // at least one and the loop moves on.
        tokens.push_back({TScriptToken::Word, Word(), Line});
      }
    }
    return tokens;
  }

 private:
  bool CommentHere() const {
    // Every string starts with the empty one, so without the first test a syntax with no comment
    // opener would skip the whole script.
    return !Syntax.Comment.empty() && Script.substr(At).starts_with(Syntax.Comment);
  }
  bool IsMark(char c) const { return Syntax.Marks.find(c) != std::string_view::npos; }
  bool AtLineEnd() const { return At >= Script.size() || Script[At] == '\n'; }

  std::string QuotedText() {
    std::string text;
    ++At;  // the opening quote
    for (;;) {
      if (AtLineEnd()) Fail("unterminated text");
      char c = Script[At++];
      if (c == '"') {
        // With doubled quotes, "a""b" is one text and "a" "b" are two. The line-end test comes
        // before the look at the next character, which may lie past the script.
        if (Syntax.BackslashEscapes || AtLineEnd() || Script[At] != '"') return text;
        ++At;  // "" inside a text stands for one quote
      } else if (c == '\\' && Syntax.BackslashEscapes) {
        if (AtLineEnd()) Fail("unterminated text");
        c = Script[At++];
        if (c != '"' && c != '\\') Fail(std::string("unknown escape \\") + c);
      }
      text += c;
    }
  }

  std::string Word() {
    std::string word;
    while (!AtLineEnd() && !IsBlank(Script[At]) && !IsMark(Script[At]) && !CommentHere()) {
      if (Script[At] == '"') Fail("quote inside a word");
      word += Script[At++];
    }
    return word;
  }

  [[noreturn]] void Fail(const std::string& what) const { throw TResourceError(Resource, Line, what); }

  std::string_view Script;
  const TScriptSyntax& Syntax;
  std::string_view Resource;
  std::size_t At = 0;
  int Line = 1;
};

}  // namespace

std::vector<TScriptToken> TokenizeScript(std::string_view script, const TScriptSyntax& syntax,
                                         std::string_view resource) {
  return TScriptReader(script, syntax, resource).Tokens();
}

}  // namespace tavlin
