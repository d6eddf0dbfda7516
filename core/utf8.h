#pragma once
// UTF-8 one character at a time, for the code that takes text apart or builds it (the streaming
// converters of tavlin-hz keep their own faster loops).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// Appends the UTF-8 form of a Unicode scalar value; a surrogate or a value above U+10FFFF, which no
// text may hold, as U+FFFD.
void AppendUtf8(char32_t ch, std::string& out);

// The character at text[p], moving p past it. None for a bad piece (a byte no character starts
// with, a sequence cut short, an overlong form, a surrogate, a value above U+10FFFF), which p is
// moved past as well: one byte, or the start of a sequence up to where it broke off.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& p);

}  // namespace tavlin
