#pragma once
// The line-end maps of a port, as minicom and picocom have them: a host that ends lines with LF
// alone (a staircase otherwise) or with CR alone, and a host that wants Return as CR LF or LF.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

struct TReceiveMap {
  bool LfAsCrLf = false;  // "Receive LF=crlf"
  bool CrAsCrLf = false;  // "Receive CR=crlf"
  bool Any() const { return LfAsCrLf || CrAsCrLf; }
};

enum class TReturnSends : uint8_t { Cr, CrLf, Lf };

// Appends to out what the terminal is to see of received bytes.
void MapReceived(const TReceiveMap& map, std::string_view in, std::string& out);
// The bytes Return sends.
std::string_view ReturnBytes(TReturnSends sends);
// "cr", "crlf" or "lf", in any case.
std::optional<TReturnSends> ParseReturnSends(std::string_view word);
std::string_view ReturnSendsName(TReturnSends sends);

}  // namespace tavlin
