// Capture files over POSIX: bytes added at the end of a new or old file, what is refused at once,
// and a full file system told as the write's failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/append_file.h"
#include "tests/support/files.h"
#include "tests/support/small_tmpfs.h"

namespace tavlin::testing {
namespace {

TEST(AppendFile, AddsToTheEndOfANewOrAnOldFile) {
  TTempDir tmp{"append"};
  const std::string path = (tmp.Path() / "cap").string();
  std::string why;
  for (const std::string& part : {std::string("one\0", 4), std::string("\x1b[2J\xff")}) {
    auto file = OpenAppendFile(path, why);
    ASSERT_TRUE(file) << why;
    EXPECT_TRUE(file->Append(part, why)) << why;
  }
  EXPECT_EQ(ReadFile(path), std::string("one\0\x1b[2J\xff", 9));
}

TEST(AppendFile, RefusesWhatIsNoRegularFileAtOnce) {
  TTempDir tmp{"append"};
  const std::string fifo = (tmp.Path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path :
       {fifo, tmp.Path().string(), std::string("/dev/null"), std::string("/nonexistent/folder/cap")}) {
    SCOPED_TRACE(path);
    std::string why;
    EXPECT_FALSE(OpenAppendFile(path, why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(AppendFile, AFullFileSystemFailsTheWriteWithItsReason) {
  TSmallTmpfs disk(64 * 1024);
  if (!disk.Ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::string why;
  auto file = OpenAppendFile(disk.File("cap"), why);
  ASSERT_TRUE(file) << why;
  disk.Fill();
  EXPECT_FALSE(file->Append(std::string(8192, 'x'), why));
  EXPECT_EQ(why, "No space left on device");
}

}  // namespace
}  // namespace tavlin::testing
