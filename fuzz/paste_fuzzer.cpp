// Pasted text on arbitrary bytes, in both encodings. Checked: both modes count the same characters
// as not sent; neither sends an LF; the HZ form is 7-bit and Python-style HZ that the decoder takes
// back to exactly the text the Off HZ form's GB2312 pairs stand for. A paste in a host's encoding
// (UTF-8) carries no control but tab and CR unbracketed, and bracketed no ESC but its two markers.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/paste_text.h"
#include "core/host_encoding.h"
#include "core/utf8.h"
#include "platform/text/gb2312_codec.h"
#include "platform/text/gb2312_table.h"
#include "platform/text/hz_to_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavlin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TPasteBytes off = EncodePaste(text, true);
  const TPasteBytes hz = EncodePaste(text, false);
  if (off.NotSent != hz.NotSent) std::abort();
  static const auto utf8 = MakeHostEncoder(THostEncoding::Utf8);
  const TPasteBytes plain = EncodeHostPaste(text, *utf8, false);
  for (char c : plain.Bytes)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7F) std::abort();
  const TPasteBytes bracketed = EncodeHostPaste(text, *utf8, true);
  const std::string_view inside =
      std::string_view(bracketed.Bytes)
          .substr(BracketedPasteStart.size(),
                  bracketed.Bytes.size() - BracketedPasteStart.size() - BracketedPasteEnd.size());
  if (!bracketed.Bytes.starts_with(BracketedPasteStart) || !bracketed.Bytes.ends_with(BracketedPasteEnd) ||
      inside.find('\x1b') != std::string_view::npos || inside.find("\xc2\x9b") != std::string_view::npos)
    std::abort();
  if (off.Bytes.find('\n') != std::string::npos || hz.Bytes.find('\n') != std::string::npos) std::abort();
  for (char c : hz.Bytes)
    if (static_cast<unsigned char>(c) >= 0x80) std::abort();
  // The Off HZ form as text: ASCII, and high-bit pairs that are GB2312 characters.
  const TGb2312Codec codec;
  std::string shown;
  for (size_t i = 0; i < off.Bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(off.Bytes[i]);
    if (b < 0x80) {
      shown += static_cast<char>(b);
      continue;
    }
    if (i + 1 == off.Bytes.size()) std::abort();
    const auto ch = codec.Decode(b, static_cast<unsigned char>(off.Bytes[++i]));
    if (!ch) std::abort();
    AppendUtf8(*ch, shown);
  }
  const TGb2312Table* table = TGb2312Table::Get();
  if (!table) return 0;
  hz::THzToUtf8 decoder(*table, hz::TErrorMode::Strict);
  std::string decoded;
  if (!decoder.Convert(hz.Bytes, decoded) || !decoder.Finish(decoded)) std::abort();
  if (decoded != shown) std::abort();
  return 0;
}
