// HZ (RFC 1843) as tavlin-hz and Python's "hz" codec read it. In ASCII mode "~~" is "~", "~" and a
// newline are nothing (a line continued) and "~{" opens GB mode; in GB mode "~}" closes it and every
// other unit is a pair of bytes 0x21 to 0x7E naming a GB2312 character. Anything else is one U+FFFD
// for its first byte, the mode as it was, and the next byte decoded again.
//
// One thing differs for a terminal: a C0 control or DEL in GB mode is itself, not a bad pair, so that
// a line end or an escape sequence inside an unclosed run still works.
#include <string_view>

#include "core/host_decoder_output.h"
#include "core/host_encoding_codecs.h"

namespace tavlin {
namespace {

using namespace host_tables;

bool IsControl(unsigned b) { return b < 0x20 || b == 0x7F; }
bool IsGbByte(unsigned b) { return b - 0x21u < 0x5E; }

class THzDecoder final : public THostDecoder {
 public:
  void Decode(std::string_view bytes, std::u32string& out) override {
    TDecodeOutput output(out, bytes.size());
    char32_t* o = output.Next;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    if (Held != 0 && p != end) {
      const unsigned first = Held;
      Held = 0;
      if (Unit(first, *p, o)) ++p;
    }
    while (p != end) {
      // The common units in tight loops: ASCII text, and the pairs of a run.
      if (!Gb) {
        while (p != end && *p < 0x80 && *p != '~') *o++ = *p++;
      } else {
        while (end - p >= 2 && p[0] != '~') {
          const char32_t ch = PairChar(p[0], p[1]);
          if (ch == 0) break;
          *o++ = ch;
          p += 2;
        }
      }
      if (p == end) break;
      const unsigned b = *p;
      if (Gb ? IsControl(b) : b < 0x80 && b != '~') {
        *o++ = b;
        ++p;
      } else if (b >= 0x80) {
        *o++ = kReplacementChar;
        ++p;
      } else if (end - p >= 2) {
        p += Unit(b, p[1], o) ? 2 : 1;
      } else {
        Held = b;
        ++p;
      }
    }
    output.Next = o;
  }

  void Finish(std::u32string& out) override {
    if (Held != 0) out.push_back(kReplacementChar);
    Held = 0;
  }

  void Reset() override {
    Held = 0;
    Gb = false;
  }

 private:
  // The unit of two bytes that begins with first: "~" and what follows it in either mode, or in GB
  // mode a pair. False when it is bad: U+FFFD for first, and next is to be decoded again.
  bool Unit(unsigned first, unsigned next, char32_t*& o) {
    if (first == '~') {
      if (Gb && next == '}') {
        Gb = false;
      } else if (!Gb && next == '{') {
        Gb = true;
      } else if (!Gb && next == '~') {
        *o++ = '~';
      } else if (Gb || next != '\n') {
        *o++ = kReplacementChar;
        return false;
      }
      return true;
    }
    const char32_t ch = PairChar(first, next);
    *o++ = ch != 0 ? ch : kReplacementChar;
    return ch != 0;
  }

  // The GB2312 character of a 7-bit pair, 0 when it names none.
  static char32_t PairChar(unsigned first, unsigned next) {
    return IsGbByte(first) && IsGbByte(next) ? kGb2312.Pairs[PairIndex(first | 0x80, next | 0x80)] : 0;
  }

  unsigned Held = 0;  // the first byte of a unit the last call ended with
  bool Gb = false;
};

}  // namespace

std::unique_ptr<THostDecoder> MakeHzDecoder() { return std::make_unique<THzDecoder>(); }

}  // namespace tavlin
