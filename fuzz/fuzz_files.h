#pragma once
// What the file fuzzers share: a scratch settings file, the input split into fields, and the check
// that a rewrite kept the old file's lines.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::fuzz {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A Tavlin.ini in a folder of this process's own.
inline const std::string& ScratchFile() {
  static const std::string path = [] {
    char folder[] = "/tmp/tavlin-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/Tavlin.ini";
  }();
  return path;
}

// The first N NUL-terminated fields of input, which then holds the rest; none when it has fewer.
template <std::size_t N>
std::optional<std::array<std::string_view, N>> TakeFields(std::string_view& input) {
  std::array<std::string_view, N> fields;
  for (auto& field : fields) {
    const auto nul = input.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    field = input.substr(0, nul);
    input.remove_prefix(nul + 1);
  }
  return fields;
}

inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Lines without their line ends, split as the profile reads them: after a byte-order mark, which is
// no part of a line, at LF, CR LF or a CR alone.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  return lines;
}

// A rewrite keeps the old file's byte-order mark.
inline bool MarkKept(std::string_view before, std::string_view after) {
  return !before.starts_with(ByteOrderMark) || after.starts_with(ByteOrderMark);
}

// How many of the old lines are not kept, in order, among the new ones: the old count less the
// longest common subsequence. (Matching each old line to its first copy ahead goes wrong when a
// line repeats: it may take a later copy and lose the lines in between.)
inline std::size_t LinesLost(const std::vector<std::string_view>& oldLines,
                             const std::vector<std::string_view>& newLines) {
  std::vector<std::size_t> row(newLines.size() + 1, 0), prev(newLines.size() + 1, 0);
  for (const auto& line : oldLines) {
    std::swap(row, prev);
    for (std::size_t j = 0; j < newLines.size(); ++j)
      row[j + 1] = line == newLines[j] ? prev[j] + 1 : std::max(prev[j + 1], row[j]);
  }
  return oldLines.size() - row[newLines.size()];
}

}  // namespace tavlin::fuzz
