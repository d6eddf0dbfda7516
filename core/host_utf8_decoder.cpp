// UTF-8, refusing overlong forms, surrogates and values beyond U+10FFFF.
//
// Bad bytes are read as the WHATWG Encoding Standard and Unicode's "maximal subpart" practice read
// them: one U+FFFD for each longest start of a sequence that cannot be completed, and the byte that
// showed it is decoded again.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/host_decoder_output.h"
#include "core/host_encoding_codecs.h"

namespace tavlin {
namespace {

class TUtf8Decoder final : public THostDecoder {
 public:
  void Decode(std::string_view bytes, std::u32string& out) override {
    TDecodeOutput output(out, bytes.size());
    char32_t* o = output.Next;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p != end) {
      const unsigned b = *p;
      if (Needed == 0 && end - p >= 16 && IsAscii16(p)) {
        // Plain ASCII, sixteen bytes at a time: a loop the compiler widens in vector registers.
        // Read into a local first: the output could alias the input as far as the compiler knows.
        unsigned char ascii[16];
        std::memcpy(ascii, p, sizeof ascii);
        for (int i = 0; i < 16; ++i) o[i] = ascii[i];
        o += 16;
        p += 16;
      } else if (Needed == 0 && b < 0x80) {
        *o++ = b;
        ++p;
      } else if (Needed == 0 && (b & 0xF0) == 0xE0 && end - p >= 3 && IsThreeByte(b, p[1], p[2])) {
        // Chinese text: a whole three-byte character at once.
        *o++ = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        p += 3;
      } else {
        o = Step(b, o);
        ++p;
      }
    }
    output.Next = o;
  }

  void Finish(std::u32string& out) override {
    if (Needed != 0) out.push_back(kReplacementChar);
    Needed = Seen = 0;
  }

  void Reset() override { Needed = Seen = 0; }

 private:
  static bool IsAscii16(const unsigned char* p) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080u) == 0;
  }

  static bool IsThreeByte(unsigned b0, unsigned b1, unsigned b2) {
    const unsigned lower = b0 == 0xE0 ? 0xA0 : 0x80, upper = b0 == 0xED ? 0x9F : 0xBF;
    return b1 >= lower && b1 <= upper && (b2 & 0xC0) == 0x80;
  }

  char32_t* Step(unsigned b, char32_t* o) {
    if (Needed == 0) {
      Lower = 0x80;
      Upper = 0xBF;
      if (b < 0x80) {
        *o++ = b;
      } else if (b >= 0xC2 && b <= 0xDF) {
        Needed = 1;
        Char = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) Lower = 0xA0;  // below it, overlong
        if (b == 0xED) Upper = 0x9F;  // above it, surrogates
        Needed = 2;
        Char = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) Lower = 0x90;  // below it, overlong
        if (b == 0xF4) Upper = 0x8F;  // above it, beyond U+10FFFF
        Needed = 3;
        Char = b & 0x07;
      } else {
        *o++ = kReplacementChar;
      }
      return o;
    }
    if (b < Lower || b > Upper) {
      Needed = Seen = 0;
      *o++ = kReplacementChar;
      return Step(b, o);
    }
    Lower = 0x80;
    Upper = 0xBF;
    Char = Char << 6 | (b & 0x3F);
    if (++Seen == Needed) {
      *o++ = Char;
      Needed = Seen = 0;
    }
    return o;
  }

  int Needed = 0, Seen = 0;             // continuation bytes the held character takes, and has
  unsigned Lower = 0x80, Upper = 0xBF;  // the range of the next continuation byte
  char32_t Char = 0;
};

}  // namespace

std::unique_ptr<THostDecoder> MakeUtf8Decoder() { return std::make_unique<TUtf8Decoder>(); }

}  // namespace tavlin
