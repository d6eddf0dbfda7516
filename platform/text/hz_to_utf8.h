#pragma once
// HZ (RFC 1843) to UTF-8, as a stream taken piece by piece. In ASCII mode "~~" is "~", "~" before
// a newline is a line continuation and "~{" opens GB mode; in GB mode "~}" closes it and every
// other unit is a pair of bytes 0x21 to 0x7E naming a GB2312 character. Anything else is an error,
// exactly where Python's "hz" codec finds one: under Replace each bad byte becomes U+FFFD and the
// mode stays as it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/conversion_error.h"
#include "platform/text/gb2312_table.h"

namespace tavlin::hz {

class THzToUtf8 {
 public:
  THzToUtf8(const TGb2312Table& table, TErrorMode errors) : Table(table), Errors(errors) {}

  // Converts the next piece of the stream and appends its UTF-8 to out. A unit cut by the end of
  // the piece waits for the next one. Under Strict, false at the first error: out then ends with
  // what came before it, Error() tells where, and the stream takes no more input.
  bool Convert(std::string_view in, std::string& out);
  // The stream has ended: a byte still waiting is converted or reported. GB mode may stay open.
  bool Finish(std::string& out);

  // The same into a buffer of MaxOutput(in.size()) bytes (kFinishRoom for Finish), for a caller
  // that keeps one buffer for every piece; written tells how much was put there.
  static constexpr std::size_t MaxOutput(std::size_t n) { return 3 * (n + 1) + 16; }
  static constexpr std::size_t kFinishRoom = 3;
  bool Convert(std::string_view in, char* buffer, std::size_t& written);
  bool Finish(char* buffer, std::size_t& written);

  const TConversionError& Error() const { return Fault; }

 private:
  enum class TStep { Took1, Took2, NeedMore, Failed };
  TStep Step(const unsigned char* p, const unsigned char* end, bool atEnd, std::uint64_t offset, char*& o);
  // Reason makes the text of the fault, called only under Strict: input full of faults under
  // Replace costs no text at all.
  template <class Reason>
  TStep Fail(std::uint64_t offset, Reason&& reason, char*& o);

  const TGb2312Table& Table;
  const TErrorMode Errors;
  bool Gb = false;                    // in GB mode
  std::optional<unsigned char> Held;  // the first byte of a unit that the last piece cut
  std::uint64_t Position = 0;         // offset of the next piece's first byte
  bool Failed = false;
  TConversionError Fault;
};

}  // namespace tavlin::hz
