#pragma once
// The decoders and encoders behind MakeHostDecoder and MakeHostEncoder (core/host_encoding.h), one
// kind per source file.
#include <memory>

#include "core/host_decoder.h"
#include "core/host_encoder.h"
#include "core/host_encoding_tables.h"

namespace tavlin {

// A double-byte encoding whose lead bytes run from LeadFirst to 0xFE (GB2312, GBK, Big5).
std::unique_ptr<THostDecoder> MakeDoubleByteDecoder(const host_tables::TDoubleByteTable& Table,
                                                    unsigned LeadFirst);
std::unique_ptr<THostDecoder> MakeGb18030Decoder();
std::unique_ptr<THostDecoder> MakeUtf8Decoder();
std::unique_ptr<THostDecoder> MakeHzDecoder();

// GbExtras: U+00B7 and U+2014 go as A1A4 and A1AA, as CP936 has them, for GB2312 (whose own
// characters there are U+30FB and U+2015) and HZ.
std::unique_ptr<THostEncoder> MakeDoubleByteEncoder(const host_tables::TDoubleByteTable& Table,
                                                    bool GbExtras);
std::unique_ptr<THostEncoder> MakeGb18030Encoder();
std::unique_ptr<THostEncoder> MakeUtf8Encoder();
std::unique_ptr<THostEncoder> MakeHzEncoder();

}  // namespace tavlin
