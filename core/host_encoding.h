#pragma once
// The encodings a host's text may come in, by the names the settings and the command line use, and
// the decoder and encoder of each.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/host_decoder.h"
#include "core/host_encoder.h"

namespace tavlin {

enum class THostEncoding {
  Gb2312,   // EUC-CN, GB2312's 8-bit form
  Gbk,      // CP936
  Gb18030,  // with its four-byte codes for every other Unicode character
  Big5,     // with Microsoft's extensions (CP950)
  Utf8,
  Hz,  // RFC 1843: GB2312 in 7-bit runs between "~{" and "~}"
};

// The encoding a name stands for: its own name ("gb2312", "gbk", "gb18030", "big5", "utf-8", "hz")
// or a common other name ("euc-cn", "cp936", "cp950", "utf8"), in any case; none for any other.
std::optional<THostEncoding> ParseHostEncoding(std::string_view Name);
// The encoding's own name, as ParseHostEncoding takes it and the settings save it.
std::string_view HostEncodingName(THostEncoding Encoding);
// What to tell the user about a name ParseHostEncoding does not know: the name and the ones it knows.
std::string UnknownHostEncodingMessage(std::string_view Name);

std::unique_ptr<THostDecoder> MakeHostDecoder(THostEncoding Encoding);
std::unique_ptr<THostEncoder> MakeHostEncoder(THostEncoding Encoding);

}  // namespace tavlin
