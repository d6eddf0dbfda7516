// Files that may name a program to run: the user's alone, or refused with the reason.
#include "platform/posix/private_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/users.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// A folder of the user's alone to build the cases in: not below /tmp, which others may write to, but
// the build folder or else the home folder; empty when neither is private.
fs::path PrivateBase() {
  for (const char* base : {static_cast<const char*>("."), static_cast<const char*>(std::getenv("HOME"))}) {
    if (!base) continue;
    std::error_code ec;
    const fs::path folder = fs::canonical(base, ec);
    const fs::path probe = folder / ("tavlin-probe-" + std::to_string(::getpid()));
    if (ec || !(std::ofstream(probe) << "x")) continue;
    const bool ok = WhyNotPrivate(probe).empty();
    fs::remove(probe);
    if (ok) return folder;
  }
  return {};
}

struct TTree {
  fs::path Root;
  TTree() {
    const fs::path base = PrivateBase();
    if (base.empty()) return;
    std::string name = (base / "tavlin-private-XXXXXX").string();
    Root = ::mkdtemp(name.data());
    fs::permissions(Root, fs::perms(0700));
  }
  ~TTree() {
    if (!Root.empty()) fs::remove_all(Root);
  }
  fs::path File(const std::string& relative, fs::perms mode = fs::perms(0600)) {
    const fs::path p = Root / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "[Ports]\nCom1=exec:ssh bbs\n";
    fs::permissions(p, mode);
    return p;
  }
};

TEST(PrivateFile, ModesOfTheFileAndItsFolders) {
  TTree t;
  if (t.Root.empty()) GTEST_SKIP() << "neither the build folder nor HOME is private to this user";
  EXPECT_EQ(WhyNotPrivate(t.File("Tavlin.ini")), "");
  EXPECT_EQ(WhyNotPrivate(t.File("ok/Tavlin.ini", fs::perms(0644))), "") << "readable by others is fine";
  const fs::path groupWritable = t.File("g/Tavlin.ini", fs::perms(0660));
  EXPECT_EQ(WhyNotPrivate(groupWritable), groupWritable.string() + " is writable by its group");
  const fs::path worldWritable = t.File("w/Tavlin.ini", fs::perms(0606));
  EXPECT_EQ(WhyNotPrivate(worldWritable), worldWritable.string() + " is writable by others");

  const fs::path inShared = t.File("shared/Tavlin.ini");
  fs::permissions(t.Root / "shared", fs::perms(01777));
  EXPECT_EQ(WhyNotPrivate(inShared), (t.Root / "shared").string() + " is writable by others")
      << "a sticky folder still lets others rename and plant files";

  // A link is judged as a link and then as what it names.
  fs::create_symlink(worldWritable, t.Root / "link.ini");
  EXPECT_EQ(WhyNotPrivate(t.Root / "link.ini"), worldWritable.string() + " is writable by others");
  EXPECT_NE(WhyNotPrivate(t.Root / "missing.ini").find("No such file"), std::string::npos);
  EXPECT_EQ(WhyNotPrivate(t.Root), t.Root.string() + " is not a regular file");
}

TEST(PrivateFile, AnotherUsersFileIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TTree t;
  if (t.Root.empty()) GTEST_SKIP() << "neither the build folder nor HOME is private to this user";
  const fs::path file = t.File("Tavlin.ini");
  ASSERT_EQ(::chown(file.c_str(), testing::NobodyUid(), static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(WhyNotPrivate(file), file.string() + " belongs to another user");
}

}  // namespace
}  // namespace tavlin
