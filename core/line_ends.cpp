/*
 * Rewrites received line ends for the terminal and converts the Return setting between word, value
 * and bytes.
 */
#include "core/line_ends.h"

#include "core/ascii.h"

namespace tavlin {

void MapReceived(const TReceiveMap& map, std::string_view in, std::string& out) {
  if (!map.Any()) {
    out.append(in);
    return;
  }
  for (char c : in) {
    // Each byte is judged alone: with both flags set, CR LF becomes CR LF CR LF.
    if ((c == '\n' && map.LfAsCrLf) || (c == '\r' && map.CrAsCrLf)) {
      out += "\r\n";
    } else {
      out += c;
    }
  }
}

std::string_view ReturnBytes(TReturnSends sends) {
  switch (sends) {
    case TReturnSends::Cr: return "\r";
    case TReturnSends::CrLf: return "\r\n";
    case TReturnSends::Lf: return "\n";
  }
  return "\r";
}

std::optional<TReturnSends> ParseReturnSends(std::string_view word) {
  // Names come from ReturnSendsName, so parsing and printing agree; a new value must be listed
  // here too.
  for (TReturnSends sends : {TReturnSends::Cr, TReturnSends::CrLf, TReturnSends::Lf})
    if (EqualsIgnoringAsciiCase(word, ReturnSendsName(sends))) return sends;
  return std::nullopt;
}

std::string_view ReturnSendsName(TReturnSends sends) {
  switch (sends) {
    case TReturnSends::Cr: return "cr";
    case TReturnSends::CrLf: return "crlf";
    case TReturnSends::Lf: return "lf";
  }
  return "cr";
}

}  // namespace tavlin
