// The profile reader and writer on arbitrary files. The input is "section NUL key NUL value NUL file";
// after the key is written it must read back as written, and every line of the old file but the one
// that held the key must still be there, in order.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

const std::string& ScratchFile() {
  static const std::string path = [] {
    char folder[] = "/tmp/tavlin-fuzz-profile-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/Tavlin.ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view fields[3];
  for (auto& field : fields) {
    const auto nul = input.find('\0');
    if (nul == std::string_view::npos) return 0;
    field = input.substr(0, nul);
    input.remove_prefix(nul + 1);
  }
  const auto [section, key, value] = fields;
  const std::string& file = ScratchFile();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  // Reads of arbitrary files must simply work.
  (void)tavlin::GetPrivateProfileString(section, key, "", 4096, file);
  (void)tavlin::GetPrivateProfileInt(section, key, 7, file);

  if (!tavlin::WritePrivateProfileString(section, key, value, file)) return 0;
  const std::string readBack = tavlin::GetPrivateProfileString(section, key, "<none>", value.size() + 1, file);
  if (readBack != value) {
    std::fprintf(stderr, "wrote [%.*s] %.*s=%.*s, read back %s\n", int(section.size()), section.data(),
                 int(key.size()), key.data(), int(value.size()), value.data(), readBack.c_str());
    std::abort();
  }
  const std::string after = ReadAll(file);
  const auto oldLines = SplitLines(input);
  const auto newLines = SplitLines(after);
  // All old lines but at most the one that held the key must survive in order: the longest common
  // subsequence of old and new lines. (Matching each old line to its first copy ahead goes wrong
  // when a line repeats: it may take a later copy and lose the lines in between.)
  std::vector<size_t> row(newLines.size() + 1, 0), prev(newLines.size() + 1, 0);
  for (const auto& line : oldLines) {
    std::swap(row, prev);
    for (size_t j = 0; j < newLines.size(); ++j)
      row[j + 1] = line == newLines[j] ? prev[j] + 1 : std::max(prev[j + 1], row[j]);
  }
  const size_t missing = oldLines.size() - row[newLines.size()];
  if (missing > 1) {
    std::fprintf(stderr, "%zu lines of the old file were lost\n", missing);
    std::abort();
  }
  return 0;
}
