/*
 * Turns an encoding's name into a THostEncoding and back, and builds the decoder or encoder for
 * it. One table of names serves both directions, so the order of its entries matters. GB2312, GBK
 * and Big5 share the double-byte codecs and differ in the table and settings handed over, while
 * the others have codecs of their own. Each factory call makes a new object, which the caller
 * owns.
 */
#include "core/host_encoding.h"

#include <array>
#include <cstddef>

#include "core/host_encoding_codecs.h"

namespace tavlin {
namespace {

struct TNamed {
  std::string_view Name;
  THostEncoding Encoding;
};

// Each encoding's own name first.
constexpr std::array<TNamed, 10> kNames{{{"gb2312", THostEncoding::Gb2312},
                                         {"gbk", THostEncoding::Gbk},
                                         {"gb18030", THostEncoding::Gb18030},
                                         {"big5", THostEncoding::Big5},
                                         {"utf-8", THostEncoding::Utf8},
                                         {"hz", THostEncoding::Hz},
                                         {"euc-cn", THostEncoding::Gb2312},
                                         {"cp936", THostEncoding::Gbk},
                                         {"cp950", THostEncoding::Big5},
                                         {"utf8", THostEncoding::Utf8}}};

// Only a is lowered, and only A to Z, so b must be lower case already: "GBK" matches "gbk", but a
// name with capitals in kNames would never match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<THostEncoding> ParseHostEncoding(std::string_view Name) {
  for (const auto& named : kNames)
    if (SameIgnoringCase(Name, named.Name)) return named.Encoding;
  return std::nullopt;
}

// The scan stops at the first match, so Utf8 gives "utf-8" and not "utf8".
std::string_view HostEncodingName(THostEncoding Encoding) {
  for (const auto& named : kNames)
    if (named.Encoding == Encoding) return named.Name;
  return {};
}

std::string UnknownHostEncodingMessage(std::string_view Name) {
  // These names are written out apart from kNames, so a new encoding has to be added in both
  // places.
  return "unknown encoding \"" + std::string(Name) + "\": use gb2312, gbk, gb18030, big5, utf-8 or hz";
}

std::unique_ptr<THostDecoder> MakeHostDecoder(THostEncoding Encoding) {
  switch (Encoding) {
    // With 0xA1 the bytes 0x80 to 0xA0 start no pair and are looked up alone; with 0x81, as for
    // GBK and Big5, 0x80 is the only one below the lead bytes.
    case THostEncoding::Gb2312: return MakeDoubleByteDecoder(host_tables::kGb2312, 0xA1);
    case THostEncoding::Gbk: return MakeDoubleByteDecoder(host_tables::kGbk, 0x81);
    case THostEncoding::Gb18030: return MakeGb18030Decoder();
    case THostEncoding::Big5: return MakeDoubleByteDecoder(host_tables::kBig5, 0x81);
    case THostEncoding::Utf8: return MakeUtf8Decoder();
    case THostEncoding::Hz: return MakeHzDecoder();
  }
  // Reached only with a value that is none of the enumerators.
  return nullptr;
}

std::unique_ptr<THostEncoder> MakeHostEncoder(THostEncoding Encoding) {
  switch (Encoding) {
    case THostEncoding::Gb2312: return MakeDoubleByteEncoder(host_tables::kGb2312, true);
    case THostEncoding::Gbk: return MakeDoubleByteEncoder(host_tables::kGbk, false);
    case THostEncoding::Gb18030: return MakeGb18030Encoder();
    case THostEncoding::Big5: return MakeDoubleByteEncoder(host_tables::kBig5, false);
    case THostEncoding::Utf8: return MakeUtf8Encoder();
    case THostEncoding::Hz: return MakeHzEncoder();
  }
  return nullptr;
}

}  // namespace tavlin
