#pragma once
// UTF-8 to HZ (RFC 1843), as a stream taken piece by piece, in the form Python's "hz" codec
// writes: ASCII as it is with "~" doubled, each run of GB2312 characters as 7-bit pairs between
// "~{" and "~}", closed before the next ASCII character and at the end of the stream, so that
// every line ends in ASCII mode. Under Replace a character without a GB2312 form, and each
// maximal piece of bad UTF-8 (as Unicode counts them), becomes "?".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/conversion_error.h"
#include "platform/text/gb2312_table.h"

namespace tavlin::hz {

class TUtf8ToHz {
 public:
  TUtf8ToHz(const TGb2312Table& table, TErrorMode errors) : Table(table), Errors(errors) {}

  // Converts the next piece of the stream and appends its HZ to out. A character cut by the end
  // of the piece waits for the next one. Under Strict, false at the first error: out then ends
  // with what came before it, GB mode closed, Error() tells where, and the stream takes no more.
  bool Convert(std::string_view in, std::string& out);
  // The stream has ended: a character still waiting is reported, and GB mode is closed.
  bool Finish(std::string& out);

  // The same into a buffer of MaxOutput(in.size()) bytes (kFinishRoom for Finish), for a caller
  // that keeps one buffer for every piece; written tells how much was put there.
  static constexpr std::size_t MaxOutput(std::size_t n) { return 4 * (n + 4) + 16; }
  static constexpr std::size_t kFinishRoom = 8;
  bool Convert(std::string_view in, char* buffer, std::size_t& written);
  bool Finish(char* buffer, std::size_t& written);

  const TConversionError& Error() const { return Fault; }

 private:
  // How many bytes one step took; 0 when the character needs bytes beyond the piece, -1 on a
  // Strict error.
  int Step(const unsigned char* p, const unsigned char* end, bool atEnd, std::uint64_t offset, char*& o);
  // Reason makes the text of the fault, called only under Strict.
  template <class Reason>
  int Fail(int took, std::uint64_t offset, Reason&& reason, char*& o);
  void CloseGb(char*& o);
  // Under Replace, a stretch of bytes above 0x7F: where it stopped, the output's end and the mode
  // (by value, so that the caller's loops keep theirs in registers).
  struct TStretchEnd {
    const unsigned char* P;
    char* O;
    bool Gb;
  };
  TStretchEnd ReplaceFaults(const unsigned char* p, const unsigned char* last, char* o, bool gb) const;

  const TGb2312Table& Table;
  const TErrorMode Errors;
  bool Gb = false;             // a "~{" is open
  unsigned char Held[4] = {};  // the start of a character that the last piece cut
  int HeldCount = 0;
  std::uint64_t Position = 0;  // offset of the next piece's first byte
  bool Failed = false;
  TConversionError Fault;
};

}  // namespace tavlin::hz
