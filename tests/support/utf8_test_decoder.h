#pragma once
// A small streaming UTF-8 host decoder for the emulation's tests, until the host encodings' own one
// is there to use. Header-only: what links it needs nothing more.

#include <string>
#include <string_view>

#include "core/host_decoder.h"

namespace tavlin::testing {

class TUtf8TestDecoder : public THostDecoder {
 public:
  void Decode(std::string_view bytes, std::u32string& out) override {
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (Need == 0 && b < 0x80) {  // a run of ASCII in one go
        size_t at = out.size();
        out.resize(at + bytes.size() - i);
        char32_t* to = out.data();
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
          to[at++] = static_cast<unsigned char>(bytes[i++]);
        out.resize(at);
        continue;
      }
      if (Need == 0) {
        ++i;
        if (b < 0x80) {
          out += static_cast<char32_t>(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
          Start(b & 0x1F, 1, 0x80);
        } else if (b >= 0xE0 && b <= 0xEF) {
          Start(b & 0x0F, 2, 0x800);
        } else if (b >= 0xF0 && b <= 0xF4) {
          Start(b & 0x07, 3, 0x10000);
        } else {
          out += U'\uFFFD';
        }
        continue;
      }
      if ((b & 0xC0) != 0x80) {  // the sequence ends short: one replacement, the byte read again
        out += U'\uFFFD';
        Need = 0;
        continue;
      }
      ++i;
      Value = (Value << 6) | (b & 0x3F);
      if (--Need == 0) {
        const bool bad = Value < Min || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF);
        out += bad ? U'\uFFFD' : Value;
      }
    }
  }
  void Finish(std::u32string& out) override {
    if (Need != 0) out += U'\uFFFD';
    Need = 0;
  }
  void Reset() override { Need = 0; }

 private:
  void Start(char32_t bits, int need, char32_t min) {
    Value = bits;
    Need = need;
    Min = min;
  }
  char32_t Value = 0;
  char32_t Min = 0;
  int Need = 0;
};

}  // namespace tavlin::testing
