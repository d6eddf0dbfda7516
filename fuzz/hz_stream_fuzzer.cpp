// tavlin-hz's converters on arbitrary bytes. The first byte chooses how the rest is cut into
// pieces; each piece is converted into a buffer exactly as large as the converter asks for, so
// AddressSanitizer fails any write behind it. Checked: the pieces give what the whole gives, output
// and verdict; the decoder writes valid UTF-8; what the encoder writes is HZ that the decoder takes
// back to the text; and decoded text encodes and decodes to itself.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/gb2312_table.h"
#include "platform/text/hz_to_utf8.h"
#include "platform/text/utf8_to_hz.h"

namespace {

using namespace tavlin::hz;
using tavlin::TGb2312Table;

struct TResult {
  std::string Out;
  std::optional<std::uint64_t> ErrorAt;
  bool operator==(const TResult&) const = default;
};

// Piece lengths from 1 to 64, or the whole input at once when seed is 0.
template <class TConverter>
TResult Convert(std::string_view input, TErrorMode errors, std::uint32_t seed) {
  TConverter converter(*TGb2312Table::Get(), errors);
  TResult result;
  auto run = [&](std::string_view piece, bool last) {
    const size_t room = last ? TConverter::kFinishRoom : TConverter::MaxOutput(piece.size());
    auto buffer = std::make_unique<char[]>(room);
    size_t written = 0;
    const bool ok =
        last ? converter.Finish(buffer.get(), written) : converter.Convert(piece, buffer.get(), written);
    if (written > room) std::abort();
    result.Out.append(buffer.get(), written);
    if (!ok) result.ErrorAt = converter.Error().Offset;
    return ok;
  };
  const bool whole = seed == 0;
  while (!input.empty()) {
    seed = seed * 1103515245u + 12345u;
    const size_t length = whole ? input.size() : std::min<size_t>(input.size(), 1 + (seed >> 16) % 64);
    if (!run(input.substr(0, length), false)) return result;
    input.remove_prefix(length);
  }
  run({}, true);
  return result;
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int length = b < 0x80                 ? 1
                       : b >= 0xC2 && b <= 0xDF ? 2
                       : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xF0 && b <= 0xF4 ? 4
                                                : 0;
    if (length == 0 || i + static_cast<size_t>(length) > s.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(length);
  }
  return true;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !TGb2312Table::Get()) return 0;
  const std::uint32_t seed = data[0] | 1u;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  for (const TErrorMode errors : {TErrorMode::Strict, TErrorMode::Replace}) {
    const TResult decoded = Convert<THzToUtf8>(input, errors, 0);
    Check(Convert<THzToUtf8>(input, errors, seed) == decoded);
    Check(IsUtf8(decoded.Out));
    Check(errors == TErrorMode::Strict || !decoded.ErrorAt);
    if (!decoded.ErrorAt) {
      // Decoded text is ASCII and GB2312 (and U+FFFD under Replace, which becomes "?").
      const TResult again = Convert<TUtf8ToHz>(decoded.Out, errors, 0);
      Check(!again.ErrorAt);
      const TResult back = Convert<THzToUtf8>(again.Out, TErrorMode::Strict, 0);
      if (errors == TErrorMode::Strict) Check(back == decoded);
    }

    const TResult encoded = Convert<TUtf8ToHz>(input, errors, 0);
    Check(Convert<TUtf8ToHz>(input, errors, seed) == encoded);
    Check(errors == TErrorMode::Strict || !encoded.ErrorAt);
    // Even cut short by an error, what the encoder wrote is whole HZ, back in ASCII mode.
    const TResult read = Convert<THzToUtf8>(encoded.Out, TErrorMode::Strict, 0);
    Check(!read.ErrorAt);
    if (errors == TErrorMode::Strict)
      Check(read.Out == input.substr(0, encoded.ErrorAt.value_or(input.size())));
  }
  return 0;
}
