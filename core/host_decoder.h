#pragma once
// The host's bytes as Unicode code points, decoded as they arrive.

#include <string>
#include <string_view>

// A streaming decoder for one host encoding. A character split between two calls is held until its
// last byte arrives, never lost or doubled. Bytes that are no character of the encoding come out as
// U+FFFD, one each; a byte that ends a bad sequence and is itself ASCII is decoded again as ASCII, so a
// lone lead byte never swallows the "A" or the ESC after it. C0 controls, ESC and DEL come out as
// themselves, so an escape-sequence parser can run over the code points.
class THostDecoder {
 public:
  virtual ~THostDecoder() = default;
  // Appends to Out the code points that Bytes completes.
  virtual void Decode(std::string_view Bytes, std::u32string& Out) = 0;
  // Ends a character still held (U+FFFD for it), as at the end of a stream.
  virtual void Finish(std::u32string& Out) = 0;
  // Forgets any held bytes and shift state, as at connect.
  virtual void Reset() = 0;
};
