/*
 * Two tables of cases pin how a path's extension is read and when a default one is appended; a
 * failure prints the path concerned.
 */
#include <gtest/gtest.h>

#include "files/file_names.h"
#include "tests/files/files_fixture.h"

namespace tavlin {
namespace {

TEST(FileNames, ExtensionOfTheLastComponent) {
  struct Case {
    const char* Path;
    const char* Extension;
  };
  // Only a dot inside the last component counts: "/a.d/b" and "/a/.profile" give none, "b.tar.gz"
  // gives just ".gz".
  for (const Case c :
       {Case{"/a/b.txt", ".txt"}, Case{"/a/b", ""}, Case{"/a.d/b", ""}, Case{"/a/.profile", ""},
        Case{"b.tar.gz", ".gz"}, Case{"", ""}, Case{"Screen.TXT", ".TXT"}})
    EXPECT_EQ(ExtensionOf(c.Path), c.Extension) << c.Path;
}

TEST(FileNames, DefaultExtensionForEveryNameWithout) {
  TTempDir dir;
  // README is the one name here that exists on disk; the other rows are judged by their text
  // alone.
  WriteAll(dir / "README", "");
  struct Case {
    std::string Path, Extension, Result;
  };
  for (const Case& c : std::vector<Case>{
           {dir / "notes", ".txt", dir / "notes.txt"},
           {dir / "notes.log", ".txt", dir / "notes.log"},
           {dir / "README", ".txt", dir / "README.txt"},  // also when the bare name exists
           {dir / "notes", "", dir / "notes"},
           {dir / "a.d/NoExt", ".Log", dir / "a.d/NoExt.Log"},
       })
    EXPECT_EQ(WithDefaultExtension(c.Path, c.Extension), c.Result) << c.Path;
}

}  // namespace
}  // namespace tavlin
