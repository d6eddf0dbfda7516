// GB18030: ASCII, two-byte codes as GBK has them, and four-byte codes (lead, digit, lead, digit)
// for every other character, those beyond the BMP included.
//
// Bad bytes are read as the WHATWG Encoding Standard reads them: a two-byte unit as in GBK; a lead
// and digit followed by a byte that cannot go on give one U+FFFD for the lead, and the bytes after it
// are decoded again; a whole four-byte code that names no character is one U+FFFD.
#include <algorithm>
#include <string_view>

#include "core/host_decoder_output.h"
#include "core/host_encoding_codecs.h"

namespace tavlin {
namespace {

using namespace host_tables;

bool IsDigit(unsigned b) { return b - 0x30u < 10; }
bool IsLead(unsigned b) { return b - 0x81u < 0x7E; }

char32_t FourByteChar(std::uint32_t index) {
  const TFourByteRun* const runs = kGb18030DecodeRuns;
  const TFourByteRun* const end = runs + kGb18030DecodeRunCount;
  const TFourByteRun* run =
      std::upper_bound(runs, end, index, [](std::uint32_t i, const TFourByteRun& r) { return i < r.Index; });
  if (run == runs) return 0;
  --run;
  return index - run->Index < run->Count ? run->Char + (index - run->Index) : 0;
}

// The character of a two-byte code, 0 when it names none.
char32_t PairChar(unsigned lead, unsigned trail) {
  return trail >= kTrailFirst && trail != 0xFF ? kGb18030.Pairs[PairIndex(lead, trail)] : 0;
}

class TGb18030Decoder final : public THostDecoder {
 public:
  void Decode(std::string_view bytes, std::u32string& out) override {
    TDecodeOutput output(out, bytes.size());
    char32_t* o = output.Next;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p != end) {
      const unsigned b = *p;
      if (Held == 0 && b < 0x80) {
        *o++ = b;
        ++p;
      } else if (Held == 0 && IsLead(b) && end - p >= 2 && !IsDigit(p[1])) {
        const unsigned trail = p[1];
        const char32_t ch = PairChar(b, trail);
        *o++ = ch != 0 ? ch : kReplacementChar;
        p += ch != 0 || trail >= 0x80 ? 2 : 1;
      } else {
        o = Step(b, o);
        ++p;
      }
    }
    output.Next = o;
  }

  void Finish(std::u32string& out) override {
    if (Held != 0) out.push_back(kReplacementChar);
    Held = 0;
  }

  void Reset() override { Held = 0; }

 private:
  // One byte through the whole state machine, for the bytes the loop above does not take itself.
  char32_t* Step(unsigned b, char32_t* o) {
    switch (Held) {
      case 0:
        if (b < 0x80) {
          *o++ = b;
        } else if (IsLead(b)) {
          First = b;
          Held = 1;
        } else {
          const char32_t single = kGb18030.Singles[b - 0x80];
          *o++ = single != 0 ? single : kReplacementChar;
        }
        return o;
      case 1: {
        if (IsDigit(b)) {
          Second = b;
          Held = 2;
          return o;
        }
        Held = 0;
        const char32_t ch = PairChar(First, b);
        *o++ = ch != 0 ? ch : kReplacementChar;
        if (ch == 0 && b < 0x80) *o++ = b;
        return o;
      }
      case 2:
        if (IsLead(b)) {
          Third = b;
          Held = 3;
          return o;
        }
        Held = 0;
        *o++ = kReplacementChar;
        *o++ = Second;
        return Step(b, o);
      default: {
        Held = 0;
        if (IsDigit(b)) {
          const char32_t ch = FourByteChar(FourByteIndex(First, Second, Third, b));
          *o++ = ch != 0 ? ch : kReplacementChar;
          return o;
        }
        *o++ = kReplacementChar;
        *o++ = Second;
        o = Step(Third, o);
        return Step(b, o);
      }
    }
  }

  int Held = 0;  // how many bytes of a code the last call ended with: First, Second, Third
  unsigned First = 0, Second = 0, Third = 0;
};

}  // namespace

std::unique_ptr<THostDecoder> MakeGb18030Decoder() { return std::make_unique<TGb18030Decoder>(); }

}  // namespace tavlin
