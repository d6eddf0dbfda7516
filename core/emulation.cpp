/*
 * Reads emulation names and screen sizes from text, and gives the names back. Text must match as a
 * whole: anything left over or out of range gives none.
 */
#include "core/emulation.h"

#include <charconv>

namespace tavlin {

namespace {

// Only a is folded, so b must be in lower case.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

bool ParseSide(std::string_view text, int& out) {
  // Four digits are enough for MaxSide and cannot overflow an int, so the result of from_chars
  // needs no check.
  if (text.empty() || text.size() > 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out >= 1 && out <= TScreenSize::MaxSide;
}

}  // namespace

std::optional<TEmulation> ParseEmulation(std::string_view name) {
  if (SameLetters(name, "tavlin")) return TEmulation::Tavlin;
  if (SameLetters(name, "ansi")) return TEmulation::Ansi;
  return std::nullopt;
}

std::string_view EmulationName(TEmulation emulation) {
  return emulation == TEmulation::Ansi ? "ansi" : "tavlin";
}

std::string_view TerminalTypeName(TEmulation emulation) {
  return emulation == TEmulation::Ansi ? "XTERM-256COLOR" : "ANSI";
}

std::optional<TScreenSize> ParseScreenSize(std::string_view text) {
  // The first x splits the text: "80x24x2" leaves "24x2" for the rows, which ParseSide refuses.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  TScreenSize size;
  if (!ParseSide(text.substr(0, x), size.Cols) || !ParseSide(text.substr(x + 1), size.Rows))
    return std::nullopt;
  return size;
}

}  // namespace tavlin
