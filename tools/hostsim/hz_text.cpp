/*
 * Encodes text one character at a time, using iconv for whatever is not ASCII and keeping track of
 * whether an HZ run is open. Neighbouring Chinese characters share one run, and anything else
 * closes it first.
 */
#include "tools/hostsim/hz_text.h"

#include <iconv.h>

#include <cstdint>

namespace tavlin::hostsim {
namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for anything unexpected).
std::size_t SequenceLength(unsigned char b) {
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

// Owns the iconv descriptor, so it must not be copied. If the system has no such converter,
// Convert answers "" for every character and EncodeHz puts '?' in its place.
class TGbConverter {
 public:
  TGbConverter() : Cd(::iconv_open("GB2312", "UTF-8")) {}
  ~TGbConverter() {
    if (Cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(Cd);
  }
  // The GB2312 pair of one UTF-8 character, or "" when it has none.
  std::string Convert(std::string_view ch) {
    if (Cd == reinterpret_cast<iconv_t>(-1)) return {};
    char out[8];
    char* in = const_cast<char*>(ch.data());
    std::size_t inLeft = ch.size(), outLeft = sizeof out;
    char* o = out;
    ::iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(Cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) return {};
    std::string pair(out, o);
    return pair.size() == 2 ? pair : std::string();
  }

 private:
  iconv_t Cd;
};

}  // namespace

std::string EncodeHz(std::string_view utf8, std::size_t* missing) {
  // Opened on the first call and shared by all later ones; Convert resets its state before each
  // character.
  static TGbConverter converter;
  std::string out;
  bool inHz = false;
  auto close = [&] {
    if (inHz) out += "~}";
    inHz = false;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      close();
      if (b == '\n')
        out += "\r\n";
      else if (b == '~')
        out += "~~";
      else
        out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text is shortened to what is there, so i never passes
    // the end.
    std::size_t len = std::min(SequenceLength(b), utf8.size() - i);
    std::string pair = converter.Convert(utf8.substr(i, len));
    i += len;
    if (pair.empty()) {
      if (missing) ++*missing;
      close();
      out += '?';
      continue;
    }
    if (!inHz) out += "~{";
    inHz = true;
    // 中 is D6 D0 in GB2312 and goes out as 56 50, "VP"; 中文 together becomes "~{VPND~}".
    out += static_cast<char>(pair[0] & 0x7F);
    out += static_cast<char>(pair[1] & 0x7F);
  }
  close();
  return out;
}

}  // namespace tavlin::hostsim
