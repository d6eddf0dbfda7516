// The file-send line reader on arbitrary files: every line it gives is at most 80 characters, holds
// no CR and no LF, and stands in the file in order, before any Ctrl-Z; it always comes to an end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/dump_line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  const std::string_view sendable = input.substr(0, input.find('\x1a'));
  tavlin::TDumpLineReader reader(file);
  std::string line;
  size_t searchFrom = 0;
  size_t lines = 0;
  while (reader.NextLine(line)) {
    if (line.size() > tavlin::DumpLineChars || line.find_first_of("\r\n") != std::string::npos) std::abort();
    const size_t at = sendable.find(line, searchFrom);
    if (at == std::string_view::npos) std::abort();
    searchFrom = at + line.size();
    if (++lines > size + 1) std::abort();  // more lines than bytes: the reader does not advance
  }
  if (reader.Consumed() > size) std::abort();
  std::fclose(file);
  return 0;
}
