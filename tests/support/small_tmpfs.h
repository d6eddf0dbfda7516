#pragma once
// A small tmpfs of the test's own, to see what a full disk does to a save. Mounting needs root (or
// CAP_SYS_ADMIN); without it Ok() is false and the test skips.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tavlin::testing {

class TSmallTmpfs {
 public:
  explicit TSmallTmpfs(std::size_t bytes);
  ~TSmallTmpfs();
  TSmallTmpfs(const TSmallTmpfs&) = delete;
  TSmallTmpfs& operator=(const TSmallTmpfs&) = delete;

  bool Ok() const { return Mounted; }
  const std::filesystem::path& Path() const { return Dir; }
  std::string File(const std::string& name) const { return (Dir / name).string(); }

  // Takes all the room that is left, to the last byte, with one file; writes fail with ENOSPC afterwards.
  void Fill();
  void Unfill();

 private:
  std::filesystem::path Dir;
  bool Mounted = false;
};

}  // namespace tavlin::testing
