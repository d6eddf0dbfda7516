#pragma once
// ASCII case, for the names the program compares without regard to case: profile sections and
// keys, port names, words of the built-in scripts, the simulated modem's commands. Only A to Z and
// a to z fold; every other byte (a GB2312 byte among them) stays as it is, whatever the locale.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavlin {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

inline std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

}  // namespace tavlin
