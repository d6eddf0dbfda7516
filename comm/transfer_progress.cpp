#include "comm/transfer_progress.h"

#include <charconv>

namespace tavlin {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A number after optional blanks; advances past it.
std::optional<uint64_t> Number(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end == s.data()) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return value;
}

// A partial line longer than this is no message of lrzsz's; it is cut so memory stays bounded.
constexpr std::size_t LongestLine = 4096;
constexpr std::size_t TailKept = 1024;

}  // namespace

void TTransferMessages::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      Line(Partial);
      Partial.clear();
    } else if (Partial.size() < LongestLine) {
      Partial += c;
    }
  }
}

void TTransferMessages::Line(std::string_view raw) {
  const std::string_view line = Trimmed(raw);
  if (line.empty()) return;
  for (std::string_view begins : {std::string_view("Receiving: "), std::string_view("Sending: ")}) {
    if (StartsWith(line, begins)) {
      Now.File = std::string(Trimmed(line.substr(begins.size())));
      Now.Bytes = 0;
      Now.Total.reset();
      Now.Rate = 0;
      ++Now.FilesStarted;
      return;
    }
  }
  // "Bytes received:   1024/ 300000   BPS:..." or "Bytes Sent:   1024/ 300000 ..."; XMODEM's
  // receiver, which knows no size, writes the count alone.
  for (std::string_view begins : {std::string_view("Bytes received:"), std::string_view("Bytes Sent:")}) {
    if (StartsWith(line, begins)) {
      std::string_view rest = line.substr(begins.size());
      const auto bytes = Number(rest);
      if (!bytes) break;
      Now.Bytes = *bytes;
      if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
        if (const auto total = Number(rest)) Now.Total = *total;
      }
      return;
    }
  }
  Last = std::string(line);
  Tail += Last;
  Tail += '\n';
  if (Tail.size() > TailKept) Tail.erase(0, Tail.size() - TailKept);
}

}  // namespace tavlin
