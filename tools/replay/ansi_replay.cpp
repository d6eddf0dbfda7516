/*
 * Runs received bytes through a decoder and the ANSI terminal, then gives scrolled-off rows and
 * the final screen as one text; Finish belongs after the last Receive and before Text.
 */
#include "tools/replay/ansi_replay.h"

#include "core/cell_text.h"

namespace tavlin {

TAnsiReplay::TAnsiReplay(THostEncoding encoding, TScreenSize size, bool keepHistory)
    : Decoder(MakeHostDecoder(encoding)), Terminal(*Decoder, size.Cols, size.Rows) {
  if (keepHistory)
    Terminal.SetScrolledOff([this](std::span<const TCell> row) {
      // The callback holds this object's address, so the object must not move while Terminal can
      // still call it.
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
