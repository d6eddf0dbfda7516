#pragma once
// The files the user names in the file dialogs. A file to read is taken only when it is a regular
// file, and never waited for: a FIFO, a device or a folder in its place is refused at once. A file
// to write is written only as the user means it (a new file, or a regular file the user may write,
// reached through no link of another user's) and replaced whole or not at all.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tavlin {

struct TCloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<std::FILE, TCloseFile>;

struct TFileToRead {
  TFilePtr File;      // open for reading; null when the file is not taken
  uint64_t Size = 0;  // its size when it was opened
};

// The file at path, open for reading; File is null when it cannot be opened or is not a regular file.
TFileToRead OpenFileToRead(const std::string& path);

// Makes the file at path, or replaces the old one, with contents. False, with the reason, when it
// must not be written or could not be; an old file is then as it was.
bool ReplaceUserFile(const std::string& path, std::string_view contents, std::string& why);

}  // namespace tavlin
