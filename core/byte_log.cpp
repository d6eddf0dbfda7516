/*
 * Turns received bytes into log lines: text gets a stamp before each line, and the hex log gathers
 * bytes into rows of sixteen. A hex row is formatted only when it closes, so its bytes, start time
 * and offset are held between calls.
 */
#include "core/byte_log.h"

#include <algorithm>

namespace tavlin {

std::string HexLines(std::string_view bytes, uint64_t offset) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    const std::string_view chunk = bytes.substr(line, 16);
    const uint64_t at = offset + line;
    for (int shift = 28; shift >= 0; shift -= 4) out += Digits[(at >> shift) & 0xF];
    out += "  ";
    for (std::size_t i = 0; i < 16; ++i) {
      if (i < chunk.size()) {
        const auto b = static_cast<uint8_t>(chunk[i]);
        out += Digits[b >> 4];
        out += Digits[b & 0xF];
        out += ' ';
      } else {
        // A missing byte takes three spaces too, so the bar of a short line stays in its column.
        out += "   ";
      }
      if (i == 7) out += ' ';
    }
    out += " |";
    for (char c : chunk) out += c >= 0x20 && c < 0x7F ? c : '.';
    out += "|\n";
  }
  return out;
}

void TTimestampedText::Add(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    if (AtLineStart) {
      out += '[';
      out += Now();
      out += "] ";
      AtLineStart = false;
    }
    out += c;
    if (c == '\n') AtLineStart = true;
  }
}

void THexLog::Add(std::string_view bytes, const std::function<std::string()>& now) {
  while (!bytes.empty()) {
    if (Open.empty()) OpenTime = now();
    // With 10 bytes open and 20 arriving, 6 complete the line and the other 14 begin a new one
    // with its own time.
    const std::size_t take = std::min<std::size_t>(16 - Open.size(), bytes.size());
    Open.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (Open.size() == 16) Close();
  }
}

void THexLog::Close() {
  // With nothing open there is no newline for pop_back to remove.
  if (Open.empty()) return;
  std::string line = "[" + OpenTime + "] " + HexLines(Open, Offset);
  line.pop_back();  // its "\n"
  Offset += Open.size();
  Open.clear();
  Lines.push_back(std::move(line));
  ++ClosedLines;
  while (Lines.size() > MaxLines) Lines.pop_front();
}

}  // namespace tavlin
