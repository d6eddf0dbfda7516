// Writes the character width tables of core/char_width.h as a C++ source, from glibc's wcwidth under
// the C.UTF-8 locale: run at build time, so the table follows the system's Unicode data rather than a
// copy kept by hand. Usage: generate_char_width OUTPUT.cpp
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TRange {
  char32_t First;
  char32_t Last;
};

// 2 for wide, 0 for drawn on the previous character, 1 for the rest (unassigned code points included:
// a terminal draws them as one replacement glyph).
int Width(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF)) return 1;
  const int w = wcwidth(static_cast<wchar_t>(c));
  return w == 2 ? 2 : w == 0 ? 0 : 1;
}

void WriteRanges(std::ofstream& out, const char* name, const std::vector<TRange>& ranges) {
  out << "extern const TRange " << name << "[] = {\n";
  for (const TRange& r : ranges) {
    char line[48];
    std::snprintf(line, sizeof line, "    {0x%05X, 0x%05X},\n", static_cast<unsigned>(r.First),
                  static_cast<unsigned>(r.Last));
    out << line;
  }
  out << "};\nextern const size_t " << name << "Count = " << ranges.size() << ";\n";
}

// The Basic Multilingual Plane as blocks of 256 code points, two bits a width, each distinct block
// written once: a look-up of two loads with no search, in a few KiB.
void WriteBmpBlocks(std::ofstream& out) {
  std::vector<std::string> blocks;  // each 64 bytes
  std::vector<size_t> index;
  for (char32_t high = 0; high < 0x100; ++high) {
    std::string block(64, '\0');
    for (char32_t low = 0; low < 0x100; ++low)
      block[low / 4] = static_cast<char>(block[low / 4] | Width(high << 8 | low) << (low % 4 * 2));
    size_t at = 0;
    while (at < blocks.size() && blocks[at] != block) ++at;
    if (at == blocks.size()) blocks.push_back(block);
    index.push_back(at);
  }
  out << "extern const uint8_t BmpBlockOf[256] = {";
  for (size_t i = 0; i < index.size(); ++i) out << (i % 16 == 0 ? "\n    " : " ") << index[i] << ',';
  out << "\n};\nextern const uint8_t BmpBlocks[][64] = {\n";
  for (const std::string& block : blocks) {
    out << "    {";
    for (unsigned char b : block) out << static_cast<unsigned>(b) << ',';
    out << "},\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) {
    std::fprintf(stderr, "%s: the locale C.UTF-8 is not available\n", argv[0]);
    return 1;
  }
  if (wcwidth(L'\u4E2D') != 2 || wcwidth(L'\u0301') != 0) {
    std::fprintf(stderr, "%s: wcwidth under C.UTF-8 has no East Asian widths\n", argv[0]);
    return 1;
  }
  std::vector<TRange> wide, zero;
  char32_t firstNotNarrow = 0x110000;
  for (char32_t c = 0; c < 0x110000; ++c) {
    const int w = Width(c);
    if (w == 1) continue;
    if (c < firstNotNarrow) firstNotNarrow = c;
    auto& ranges = w == 2 ? wide : zero;
    if (!ranges.empty() && ranges.back().Last + 1 == c)
      ranges.back().Last = c;
    else
      ranges.push_back({c, c});
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << "// Generated at build time by tools/char_width/generate_char_width.cpp from glibc's wcwidth\n"
         "// under C.UTF-8. Do not edit.\n"
         "#include \"core/char_width.h\"\n\nnamespace tavlin::char_width_table {\n\n";
  WriteRanges(out, "WideRanges", wide);
  WriteRanges(out, "ZeroRanges", zero);
  WriteBmpBlocks(out);
  char first[64];
  std::snprintf(first, sizeof first, "extern const char32_t FirstNotNarrow = 0x%X;\n",
                static_cast<unsigned>(firstNotNarrow));
  out << first << "\n}  // namespace tavlin::char_width_table\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
