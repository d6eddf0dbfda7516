#pragma once
// Where tavlin-hz writes: standard output, or the file of -o. A regular file (or a name that does
// not exist yet) is written as a temporary file beside it and renamed over it only by Commit, so
// that an error leaves the old file as it was and an output that is also an input is read whole
// before it is replaced. Anything else (a terminal, a pipe, /dev/null) is written directly.
#include <string>
#include <string_view>

namespace tavlin::hz {

class TOutputFile {
 public:
  TOutputFile() = default;
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Standard output for an empty path. False with the reason in error.
  bool Open(const std::string& path, std::string& error);
  bool Write(std::string_view bytes, std::string& error);
  // Everything is written: puts the file in place.
  bool Commit(std::string& error);

  // How messages name the output: the path given, or "standard output".
  const std::string& Name() const { return DisplayName; }

 private:
  int Fd = -1;
  bool OwnsFd = false;
  std::string DisplayName = "standard output";
  std::string Target;  // the file that Commit replaces, empty when writing directly
  std::string Temp;    // the temporary file beside it, until Commit renames it
};

}  // namespace tavlin::hz
