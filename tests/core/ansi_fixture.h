#pragma once
// An ANSI terminal fed through a host decoder (UTF-8 unless told), with what it answers, rings and scrolls
// off kept for the test to read.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_terminal.h"
#include "core/cell_text.h"
#include "core/host_encoding.h"
#include "tests/support/ansi_stream.h"

namespace tavlin::testing {

struct TAnsiFixture {
  explicit TAnsiFixture(int cols = 10, int rows = 4, THostEncoding encoding = THostEncoding::Utf8)
      : Decoder(MakeHostDecoder(encoding)), Term(*Decoder, cols, rows) {
    Term.SetAnswer([this](std::string_view a) { Answers += a; });
    Term.SetBell([this] { ++Bells; });
    Term.SetScrolledOff([this](std::span<const TCell> row) { History.push_back(CellRowText(row)); });
  }
  TAnsiFixture& Feed(std::string_view bytes) {
    Term.Receive(bytes);
    return *this;
  }
  std::string Text(int row) const { return CellRowText(Term.Screen().Row(row)); }
  // Every row's text, trailing blank rows left out.
  std::vector<std::string> Texts() const {
    std::vector<std::string> rows;
    for (int r = 0; r < Term.Rows(); ++r) rows.push_back(Text(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  const TCell& Cell(int row, int col) const { return Term.Screen().At(row, col); }

  std::unique_ptr<THostDecoder> Decoder;
  TAnsiTerminal Term;
  std::string Answers;
  int Bells = 0;
  std::vector<std::string> History;
};

}  // namespace tavlin::testing
