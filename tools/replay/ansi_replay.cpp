#include "tools/replay/ansi_replay.h"

#include <charconv>

#include "core/cell_text.h"

namespace tavlin {

namespace {

constexpr int kMaxSide = 1000;

bool ParseSide(std::string_view text, int& out) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out >= 1 && out <= kMaxSide;
}

}  // namespace

std::optional<TScreenSize> ParseScreenSize(std::string_view text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  TScreenSize size;
  if (!ParseSide(text.substr(0, x), size.Cols) || !ParseSide(text.substr(x + 1), size.Rows))
    return std::nullopt;
  return size;
}

TAnsiReplay::TAnsiReplay(THostEncoding encoding, TScreenSize size, bool keepHistory)
    : Decoder(MakeHostDecoder(encoding)), Terminal(*Decoder, size.Cols, size.Rows) {
  if (keepHistory)
    Terminal.SetScrolledOff([this](std::span<const TCell> row) {
      History += CellRowText(row);
      History += '\n';
    });
}

void TAnsiReplay::Finish() {
  std::u32string rest;
  Decoder->Finish(rest);
  Terminal.ReceiveText(rest);
}

std::string TAnsiReplay::Text() const {
  std::string out = History;
  const TCellScreen& screen = Terminal.Screen();
  size_t keep = out.size();  // the end of the last row with text, so trailing empty rows go
  for (int row = 0; row < screen.Rows(); ++row) {
    const std::string line = CellRowText(screen.Row(row));
    out += line;
    out += '\n';
    if (!line.empty()) keep = out.size();
  }
  out.resize(keep);
  return out;
}

}  // namespace tavlin
