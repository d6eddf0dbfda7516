#pragma once
// The seam between a terminal emulation and what stands above it (the session, the view, Copy,
// History, Screen save, the replay tool): bytes in; damage out, set by the emulation itself; rows
// read. Today's terminal (THzTerminal: byte cells, HZ decoded at paint, 60 x 80) implements it; the
// ANSI emulation, whose cells hold a code point, a width and attributes (core/cell_screen.h), of any
// size, implements the same interface (TCellTerminal) and gives its rows as cells, so the readers
// above need not know which one they hold.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/bytes.h"
#include "core/cell_screen.h"
#include "core/hz_decoder.h"
#include "core/inverse_span.h"

namespace tavlin {

// A row as its readers get it, valid until the next byte is received. An emulation gives one of the
// two forms: Bytes, Spans and Hz (the row's bytes as the host sent them, HZ still 7-bit, followed by
// a NUL; its inverse spans in the order they were opened; how the HZ decoder takes the row: where a
// wrap left it, what happened at its margin), or Cells (one per column, TCell of core/cell_screen.h:
// a wide character's right half is a cell of its own).
struct TTermRow {
  std::string_view Bytes;
  std::span<const TInverseSpan> Spans;
  THzLineState Hz;
  std::span<const TCell> Cells;
  bool HasCells() const { return !Cells.empty(); }
};

class ITerminal {
 public:
  virtual ~ITerminal() = default;

  // Received bytes, applied in order.
  virtual void Receive(const Byte* bytes, std::size_t count) = 0;

  virtual int Rows() const = 0;
  virtual int Cols() const = 0;
  // The cursor: row 0 is the top row; the column may equal Cols() (after the last one).
  virtual int CursorRow() const = 0;
  virtual int CursorCol() const = 0;

  // Damage: whether row changed since the damage was last taken. Only the emulation sets it.
  virtual bool Changed(int row) const = 0;
  // The painter drew every changed row.
  virtual void TakeDamage() = 0;

  virtual TTermRow Row(int row) const = 0;
};

}  // namespace tavlin
