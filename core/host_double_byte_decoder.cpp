// GB2312 (EUC-CN), GBK and Big5: ASCII, and a lead byte with the byte after it.
//
// Bad bytes are read as the WHATWG Encoding Standard reads them: a lead byte and the byte after it
// are one unit, one U+FFFD when they name no character, unless that byte is ASCII, which is then
// decoded again by itself.
#include <string_view>

#include "core/host_decoder_output.h"
#include "core/host_encoding_codecs.h"

namespace tavlin {
namespace {

using host_tables::TDoubleByteTable;

class TDoubleByteDecoder final : public THostDecoder {
 public:
  TDoubleByteDecoder(const TDoubleByteTable& table, unsigned leadFirst)
      : Table(table), LeadFirst(leadFirst) {}

  void Decode(std::string_view bytes, std::u32string& out) override {
    TDecodeOutput output(out, bytes.size());
    char32_t* o = output.Next;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    if (Lead != 0 && p != end) {
      p += Pair(Lead, *p, o) - 1;
      Lead = 0;
    }
    while (p != end) {
      const unsigned b = *p;
      if (b < 0x80) {
        *o++ = b;
        ++p;
      } else if (b < LeadFirst || b == 0xFF) {
        const char32_t single = Table.Singles[b - 0x80];
        *o++ = single != 0 ? single : kReplacementChar;
        ++p;
      } else if (end - p >= 2) {
        p += Pair(b, p[1], o);
      } else {
        Lead = b;
        ++p;
      }
    }
    output.Next = o;
  }

  void Finish(std::u32string& out) override {
    if (Lead != 0) out.push_back(kReplacementChar);
    Lead = 0;
  }

  void Reset() override { Lead = 0; }

 private:
  // Writes the character of lead and trail, or U+FFFD; returns how many of the pair's bytes that took
  // (1 when the trail is ASCII and is to be decoded again).
  int Pair(unsigned lead, unsigned trail, char32_t*& o) const {
    const char32_t ch = trail >= host_tables::kTrailFirst && trail != 0xFF
                            ? Table.Pairs[host_tables::PairIndex(lead, trail)]
                            : 0;
    *o++ = ch != 0 ? ch : kReplacementChar;
    return ch != 0 || trail >= 0x80 ? 2 : 1;
  }

  const TDoubleByteTable& Table;
  const unsigned LeadFirst;
  unsigned Lead = 0;  // a lead byte the last call ended with
};

}  // namespace

std::unique_ptr<THostDecoder> MakeDoubleByteDecoder(const TDoubleByteTable& Table, unsigned LeadFirst) {
  return std::make_unique<TDoubleByteDecoder>(Table, LeadFirst);
}

}  // namespace tavlin
