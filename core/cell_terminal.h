#pragma once
// The ANSI emulation behind the seam: TAnsiTerminal's screen of cells read as rows of cells, its
// damage as the seam's, and the view asked to follow the cursor once a piece of bytes is applied.
// The session holds one in place of THzTerminal for a port whose emulation is ANSI.
#include "core/ansi_terminal.h"
#include "core/escape_interpreter.h"
#include "core/terminal_seam.h"

namespace tavlin {

class TCellTerminal final : public ITerminal {
 public:
  // decoder: the port's host encoding; view: asked to follow the cursor after each piece.
  TCellTerminal(THostDecoder& decoder, TTermRequests& view, int cols, int rows)
      : Ansi(decoder, cols, rows), View(view) {}

  void Receive(const Byte* bytes, std::size_t count) override {
    Ansi.Receive(std::string_view(reinterpret_cast<const char*>(bytes), count));
    View.ScrollToCursor();
  }
  int Rows() const override { return Ansi.Rows(); }
  int Cols() const override { return Ansi.Cols(); }
  int CursorRow() const override { return Ansi.CursorRow(); }
  int CursorCol() const override { return Ansi.CursorCol(); }
  bool Changed(int row) const override { return Ansi.Screen().RowDamaged(row); }
  void TakeDamage() override { Ansi.ClearDamage(); }
  TTermRow Row(int row) const override {
    TTermRow out;
    out.Cells = Ansi.Screen().Row(row);
    return out;
  }

  TAnsiTerminal& Emulation() { return Ansi; }

 private:
  TAnsiTerminal Ansi;
  TTermRequests& View;
};

}  // namespace tavlin
