#pragma once
// glibc's iconv as the reference the host encodings are tested against.
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavlin::testing {

class TIconvReference {
 public:
  explicit TIconvReference(const char* encoding)
      : Decoder(iconv_open("UTF-32LE", encoding)), Encoder(iconv_open(encoding, "UTF-32LE")) {}
  ~TIconvReference() {
    if (Ok()) {
      iconv_close(Decoder);
      iconv_close(Encoder);
    }
  }
  TIconvReference(const TIconvReference&) = delete;
  TIconvReference& operator=(const TIconvReference&) = delete;

  bool Ok() const { return Decoder != kNone && Encoder != kNone; }

  // The one character iconv makes of bytes; none when it refuses them or makes more or less of them.
  std::optional<char32_t> Decode(const std::string& bytes) {
    std::string out;
    if (!Convert(Decoder, bytes, out) || out.size() != 4) return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(out.data());
    return static_cast<char32_t>(u[0] | u[1] << 8 | u[2] << 16 | static_cast<char32_t>(u[3]) << 24);
  }
  // The bytes iconv makes of a character; none when it refuses it.
  std::optional<std::string> Encode(char32_t ch) {
    const std::string in{static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8 & 0xFF),
                         static_cast<char>(ch >> 16 & 0xFF), static_cast<char>(ch >> 24)};
    std::string out;
    if (!Convert(Encoder, in, out)) return std::nullopt;
    return out;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

  static bool Convert(iconv_t cd, const std::string& in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[32];
    char* inp = const_cast<char*>(in.data());
    char* outp = buffer;
    size_t inLeft = in.size(), outLeft = sizeof buffer;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return false;
    out.assign(buffer, static_cast<size_t>(outp - buffer));
    return true;
  }

  iconv_t Decoder, Encoder;
};

}  // namespace tavlin::testing
