#pragma once
// GB2312 (EUC-CN) one character at a time: typed characters to the bytes the line carries, and the
// byte pairs of received text to the characters the drawer shows. A view of the process's GB2312
// table, so it costs an array access a character.
#include <optional>
#include <string>

#include "core/bytes.h"
#include "platform/text/gb2312_table.h"

namespace tavlin {

class TGb2312Codec {
 public:
  TGb2312Codec() : Table(TGb2312Table::Get()) {}

  // The GB2312 bytes of one Unicode character: one byte below 128, a high-bit pair for a Chinese
  // character, empty when GB2312 lacks it.
  std::string Encode(char32_t ch) const;
  // The Unicode character of a high-bit pair, or none when the pair is no GB2312 character.
  std::optional<char32_t> Decode(Byte lead, Byte trail) const;
  // False when the system has no GB2312 converter: nothing then encodes or decodes.
  bool Ready() const { return Table != nullptr; }

 private:
  const TGb2312Table* Table;
};

}  // namespace tavlin
