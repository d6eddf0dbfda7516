#pragma once
// Pasted text as the bytes the line carries, by input mode: in HZ on and Auto HZ as RFC 1843 HZ
// (ASCII as it is with "~" as "~~", GB2312 characters as 7-bit pairs between "~{" and "~}"), in
// Off HZ as GB2312's 8-bit pairs and ASCII as it is (· and — as CP936 has them, as input methods
// give them). In both, each line end (LF, CR LF or CR) is one CR, and a character GB2312 lacks (or
// a piece of bad UTF-8) goes as "?" and is counted.
// Tab stays; every other C0 control and DEL becomes a blank, as xterm pastes them, so that text
// copied from a web page cannot carry an escape sequence, a Ctrl-C or a Ctrl-D to the host.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/host_encoder.h"
#include "platform/comm_driver.h"

namespace tavlin {

struct TPasteBytes {
  std::string Bytes;
  std::size_t NotSent = 0;  // characters sent as "?"
};

TPasteBytes EncodePaste(std::string_view utf8, bool hzOff);

// Pasted text in a host's encoding (the ANSI emulation's, or today's Off HZ with an encoding other
// than GB2312), line ends and missing characters as above. Unbracketed, every control but tab and
// the line ends (C1 ones too) is a blank, as above. Bracketed (the host set mode 2004), the text goes
// between ESC [ 200 ~ and ESC [ 201 ~ with its controls, but for ESC and the C1 controls, which stay
// blanks: a paste that carried ESC [ 201 ~ (or its 8-bit CSI) would end the bracket early and have
// what follows it run as typed.
TPasteBytes EncodeHostPaste(std::string_view utf8, const THostEncoder& encoder, bool bracketed);
inline constexpr std::string_view BracketedPasteStart = "\x1b[200~", BracketedPasteEnd = "\x1b[201~";

// A paste of more bytes than this asks first: it may hold a slow line for minutes.
inline constexpr std::size_t PasteAskAbove = 4096;
// The seconds bytes take on the line (start bit, data bits, parity, stop bits a byte); 0 when the
// line's speed is not known.
double LineSeconds(std::size_t bytes, const std::optional<DCB>& line);
// The question before a large paste: its size and the time it takes on the line.
std::string PasteQuestion(std::size_t bytes, const std::optional<DCB>& line);
// The status line while a paste goes out: "paste 45 % of 12 345 bytes, Esc stops".
std::string PasteProgressText(std::size_t sent, std::size_t total);
// 12345 as "12 345".
std::string GroupedNumber(std::size_t n);

}  // namespace tavlin
