// The built-in resources: the reader both scripts share, the faults the menu and template parsers
// refuse, the menu parser's language, and the files as the build embeds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/menu.h"
#include "platform/resource_script.h"
#include "platform/resources.h"

namespace tavlin {
namespace {

// Feeds short inline scripts to the tokenizer and to the menu and template parsers, then checks
// what the lookups of menus, icons and embedded files return. The first two tests are tables of
// cases walked by one loop, with SCOPED_TRACE naming the row that failed. The later ones compare
// parsed menus field by field and embedded bytes with the source tree, which they find through the
// TAVLIN_SOURCE environment variable. The tests share constants and one file-reading helper but no
// changing state, so they can run in any order.
constexpr TScriptSyntax MenuLike{.Comment = "//", .BackslashEscapes = false, .Marks = ","};
// With no marks listed, a comma here stays inside its word, while under MenuLike it becomes a
// token of its own.
constexpr TScriptSyntax TemplateLike{.Comment = "#", .BackslashEscapes = true, .Marks = ""};

using K = TScriptToken::TKind;

TEST(ResourceScript, ReadsWordsTextsMarksAndLinesInEitherSyntax) {
  struct Case {
    const char* What;
    // Held by reference, so a row must name a syntax that outlives the table, as the two namespace
    // constants do; a temporary written in the row would dangle.
    const TScriptSyntax& Syntax;
    std::string Script;
    std::vector<TScriptToken> Tokens;
  };
  const std::vector<Case> cases{
      {"menu: doubled quote, mark, comment, next line",
       MenuLike,
       "MENUITEM \"a \"\"b\"\"\",12 // c, \"d\n  END",
       {{K::Word, "MENUITEM", 1},
        {K::Text, "a \"b\"", 1},
        {K::Mark, ",", 1},
        {K::Word, "12", 1},
        {K::Word, "END", 2}}},
      {"menu: a backslash is only a backslash", MenuLike, R"("a\b")", {{K::Text, "a\\b", 1}}},
      {"menu: a comment ends a word", MenuLike, "END//x", {{K::Word, "END", 1}}},
      {"templates: escapes, # inside a text, comment",
       TemplateLike,
       "radio 7 \"R # \\\"q\\\" \\\\\" group=2 # c \"\r\nend",
       {{K::Word, "radio", 1},
        {K::Word, "7", 1},
        {K::Text, "R # \"q\" \\", 1},
        {K::Word, "group=2", 1},
        {K::Word, "end", 2}}},
      {"templates: a comma belongs to its word",
       TemplateLike,
       "a,b \"\"",
       {{K::Word, "a,b", 1}, {K::Text, "", 1}}},
      {"templates: blank lines count", TemplateLike, "\n\n# only a comment\n\tx\n", {{K::Word, "x", 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto tokens = TokenizeScript(c.Script, c.Syntax, "test");
    // Fatal because the loop below indexes both vectors with the same i; a mismatch ends the whole
    // test, leaving later rows unrun.
    ASSERT_EQ(tokens.size(), c.Tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].Kind, c.Tokens[i].Kind) << i;
      EXPECT_EQ(tokens[i].Value, c.Tokens[i].Value) << i;
      EXPECT_EQ(tokens[i].Line, c.Tokens[i].Line) << i;
    }
  }
}

TEST(ResourceScript, BadScriptsAreRefusedNamingResourceLineAndFault) {
  // The returned closure owns a copy of the script and parses only when called, so the exception
  // arises inside the loop's try block and not while the table is being built.
  const auto menu = [](std::string s) { return [s] { ParseMenu(s); }; };
  const auto dialogs = [](std::string s) { return [s] { ParseDialogTemplates(s); }; };
  const std::string m = "menu script";
  const std::string t = "dialog templates";
  const std::string popup = "M MENU BEGIN POPUP \"&A\" BEGIN\n";
  const std::string head = "dialog D \"c\" 0 0 10 10\n";
  struct Case {
    const char* What;
    std::function<void()> Parse;
    std::string Resource;
    int Line;
    const char* Says;
  };
  const std::vector<Case> cases{
      // What the shared reader refuses, in either syntax.
      {"menu text across lines", menu("M MENU BEGIN\nPOPUP \"&A\nEND"), m, 2, "unterminated text"},
      {"template text unterminated", dialogs(head + "label - \"x 1 1 1 1\nend\n"), t, 2, "unterminated text"},
      {"backslash at the line's end", dialogs(head + "label - \"x\\\nend\n"), t, 2, "unterminated text"},
      {"unknown escape", dialogs(head + "label - \"\\n\" 1 1 1 1\nend\n"), t, 2, "unknown escape \\n"},
      {"template quote inside a word", dialogs(head + "label -\"x\" 1 1 1 1\nend\n"), t, 2,
       "quote inside a word"},
      {"menu quote inside a word", menu(popup + "MENUITEM\"x\", 5 END END"), m, 2, "quote inside a word"},
      // The menu's grammar.
      {"item without comma", menu(popup + "MENUITEM \"x\" 5 END END"), m, 2, "expected ','"},
      {"pop-up without END", menu(popup + "MENUITEM \"x\", 5 END"), m, 2, "expected POPUP"},
      {"text after END", menu("M MENU BEGIN END\ntrailing"), m, 2, "text after the menu's END"},
      {"command too large", menu(popup + "MENUITEM \"x\", 123456 END END"), m, 2, "command number too large"},
      {"command not a number", menu(popup + "MENUITEM \"x\", 5x END END"), m, 2, "expected command number"},
      {"command negative", menu(popup + "MENUITEM \"x\", -5 END END"), m, 2, "expected command number"},
      {"right pop-up without HELP", menu("M MENU BEGIN\nPOPUP \"&H\", RIGHT BEGIN END END"), m, 2,
       "expected HELP"},
      {"no menu name", menu("\"M\" MENU BEGIN END"), m, 1, "expected menu name"},
      {"empty script", menu(""), m, 1, "expected menu name"},
      // The templates' grammar.
      {"unknown kind", dialogs(head + "slider 1 \"\" 1 1 1 1\nend\n"), t, 2, "unknown control kind 'slider'"},
      {"missing place", dialogs(head + "label - \"x\" 1 1 1\nend\n"), t, 2, "needs kind, id, text and place"},
      {"bad number", dialogs(head + "label - \"x\" 1 1 1 z\nend\n"), t, 2, "bad height 'z'"},
      {"zero width", dialogs(head + "label - \"x\" 1 1 0 1\nend\n"), t, 2, "place out of range"},
      {"unquoted text", dialogs(head + "label - x 1 1 1 1\nend\n"), t, 2, "text must be quoted"},
      {"unknown option", dialogs(head + "label - \"x\" 1 1 1 1 bold\nend\n"), t, 2, "unknown option 'bold'"},
      {"edit without size", dialogs(head + "edit 101 \"\" 1 1 1 1\nend\n"), t, 2, "size=2 or more"},
      {"edit without id", dialogs(head + "edit - \"\" 1 1 1 1 size=2\nend\n"), t, 2, "need an id"},
      {"radio without group", dialogs(head + "radio 101 \"\" 1 1 1 1\nend\n"), t, 2, "needs a group"},
      {"size on a label", dialogs(head + "label - \"\" 1 1 1 1 size=3\nend\n"), t, 2,
       "only edits have a size"},
      {"default label", dialogs(head + "label - \"\" 1 1 1 1 default\nend\n"), t, 2, "only push buttons"},
      {"id twice", dialogs(head + "button 1 \"a\" 1 1 1 1\nbutton 1 \"b\" 1 1 1 1\nend\n"), t, 4,
       "uses id 1 twice"},
      {"tab twice", dialogs(head + "button 1 \"a\" 1 1 1 1 tab=1\nbutton 2 \"b\" 1 1 1 1 tab=1\nend\n"), t, 4,
       "uses tab 1 twice"},
      {"two defaults",
       dialogs(head + "button 1 \"a\" 1 1 1 1 default\nbutton 2 \"b\" 1 1 1 1 default\nend\n"), t, 4,
       "two default buttons"},
      {"no end", dialogs(head + "label - \"x\" 1 1 1 1\n"), t, 2, "dialog D has no end"},
      {"nested dialog", dialogs(head + head + "end\n"), t, 2, "dialog D has no end"},
      {"control outside", dialogs("label - \"x\" 1 1 1 1\n"), t, 1, "control outside a dialog"},
      {"end without dialog", dialogs("end\n"), t, 1, "end without dialog"},
      {"same name twice", dialogs(head + "end\n" + head + "end\n"), t, 3, "dialog D defined twice"},
      {"a comment ends a word", dialogs(head + "end# done\n#\nend\n"), t, 4, "end without dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      c.Parse();
      // Reached only when the parser returned normally. It is not fatal, so the remaining rows
      // still run; an exception of another type would leave the loop.
      ADD_FAILURE() << "accepted";
    } catch (const TResourceError& e) {
      const std::string message = e.what();
      const std::string where = c.Resource + ", line " + std::to_string(c.Line) + ": ";
      EXPECT_EQ(message.rfind(where, 0), 0u) << message;
      EXPECT_NE(message.find(c.Says), std::string::npos) << message;
    }
  }
}

TEST(MenuScript, ReadsNestedPopupsSeparatorsAndKeywordsInAnyCase) {
  // Keywords appear in upper, lower and mixed case on purpose. The command 65535 must be accepted,
  // whereas 123456 is refused as too large in the table above.
  const TMenu menu = ParseMenu(
      "// a comment\n"
      "Small menu\n"
      "begin\n"
      "  POPUP \"&File\"\n"
      "  BEGIN\n"
      "    MenuItem \"Say \"\"hi\"\"\", 7\n"
      "    POPUP \"&More\" BEGIN MENUITEM \"x\", 65535 END\n"
      "    MENUITEM separator\n"
      "  END\n"
      "  POPUP \"&Help\", help BEGIN END\n"
      "END\n");
  EXPECT_EQ(menu.Name, "Small");
  ASSERT_EQ(menu.Popups.size(), 2u);
  const TMenuItem& file = menu.Popups[0];
  EXPECT_FALSE(file.RightJustify);
  ASSERT_EQ(file.Items.size(), 3u);
  EXPECT_EQ(file.Items[0].Text, "Say \"hi\"");
  EXPECT_EQ(file.Items[0].Command, 7);
  // A nested pop-up is an ordinary entry of its parent's Items, in script order, with its own
  // entries in its own Items.
  EXPECT_EQ(file.Items[1].Text, "&More");
  ASSERT_EQ(file.Items[1].Items.size(), 1u);
  EXPECT_EQ(file.Items[1].Items[0].Command, 65535);
  EXPECT_TRUE(file.Items[2].Separator);
  EXPECT_TRUE(menu.Popups[1].RightJustify);
  EXPECT_TRUE(menu.Popups[1].Items.empty());
}

TEST(MenuScript, BuiltInMenuByNameInAnyCase) {
  EXPECT_EQ(LoadMenu("MENU_1").Popups.size(), 6u);
  // Compares the pop-ups only, not the Name field.
  EXPECT_EQ(LoadMenu("menu_1").Popups, LoadMenu("Menu_1").Popups);
  EXPECT_THROW(LoadMenu("NO_SUCH_MENU"), TResourceError);
}

// Returns an empty string both when the variable is unset and when the file can't be read, so
// callers must check for emptiness before comparing.
std::string SourceFile(const std::string& path) {
  const char* source = std::getenv("TAVLIN_SOURCE");
  if (!source) return "";
  // Binary mode keeps line endings untranslated, which a byte-for-byte comparison needs.
  std::ifstream in(std::string(source) + "/resources/" + path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EmbeddedResources, EachFileIsCarriedByteForByte) {
  ASSERT_NE(std::getenv("TAVLIN_SOURCE"), nullptr);
  for (const char* path : {"menu/menu_1.rc", "dialogs/dialogs.dlg", "icons/icon_1.xpm", "icons/about.xpm"}) {
    SCOPED_TRACE(path);
    const std::string file = SourceFile(path);
    // Without this check a file missing from both the source tree and the program would compare as
    // two equal empty strings and pass.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(EmbeddedResource(path), file);
  }
  EXPECT_TRUE(EmbeddedResource("help/tavlin-help.html").empty()) << "the help document stays a file";
  // A directory name that merely begins an embedded path must not match; an unknown path gives an
  // empty result, not an exception.
  EXPECT_TRUE(EmbeddedResource("menu").empty());
}

TEST(EmbeddedResources, IconsByResourceNameInAnyCase) {
  EXPECT_EQ(LoadIcon("ICON_1"), EmbeddedResource("icons/icon_1.xpm"));
  EXPECT_EQ(LoadIcon("Icon_1"), LoadIcon("icon_1"));
  // Shows that real picture data came back, since the two equalities above would also hold if both
  // sides were empty.
  EXPECT_TRUE(LoadIcon("ICON_1").starts_with("/* XPM */"));
  EXPECT_EQ(LoadIcon("about"), EmbeddedResource("icons/about.xpm"));
  // An unknown icon yields an empty result, unlike LoadMenu, which throws TResourceError for an
  // unknown name.
  EXPECT_TRUE(LoadIcon("ICON_2").empty());
}

}  // namespace
}  // namespace tavlin
