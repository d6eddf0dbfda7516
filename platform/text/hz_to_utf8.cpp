#include "platform/text/hz_to_utf8.h"

#include <cstring>

#include "platform/text/ascii_run.h"

namespace tavlin::hz {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

std::uint16_t PairAt(const unsigned char* p) {
  std::uint16_t pair;
  std::memcpy(&pair, p, 2);
  return pair;
}

}  // namespace

template <class Reason>
THzToUtf8::TStep THzToUtf8::Fail(std::uint64_t offset, Reason&& reason, char*& o) {
  if (Errors == TErrorMode::Replace) {
    std::memcpy(o, kReplacement, 3);
    o += 3;
    return TStep::Took1;
  }
  Failed = true;
  Fault = {offset, reason()};
  return TStep::Failed;
}

// One unit at p, the slow way: the escapes and errors that the loops in Convert pass on.
THzToUtf8::TStep THzToUtf8::Step(const unsigned char* p, const unsigned char* end, bool atEnd,
                                 std::uint64_t offset, char*& o) {
  const unsigned char b = p[0];
  const bool haveNext = end - p >= 2;
  if (b == '~') {
    if (!haveNext)
      return atEnd ? Fail(
                         offset, [] { return std::string("\"~\" at the end of the input"); }, o)
                   : TStep::NeedMore;
    const unsigned char next = p[1];
    if (Gb) {
      if (next != '}')
        return Fail(
            offset,
            [next] {
              return "\"~\" followed by " + DescribeByte(next) + " in GB mode, where only \"~}\" may follow";
            },
            o);
      Gb = false;
    } else if (next == '~') {
      *o++ = '~';
    } else if (next == '{') {
      Gb = true;
    } else if (next != '\n') {
      return Fail(
          offset, [next] { return "\"~\" followed by " + DescribeByte(next) + " is no HZ escape"; }, o);
    }
    return TStep::Took2;
  }
  if (b >= 0x80)
    return Fail(
        offset, [b] { return "byte " + DescribeByte(b) + " is not 7-bit"; }, o);
  if (!Gb) {
    *o++ = static_cast<char>(b);
    return TStep::Took1;
  }
  if (!haveNext)
    return atEnd ? Fail(
                       offset, [] { return std::string("a GB2312 pair cut off by the end of the input"); }, o)
                 : TStep::NeedMore;
  const std::uint32_t utf8 = Table.Utf8OfPair(PairAt(p));
  if (utf8 == 0) {
    const unsigned char second = p[1];
    return Fail(
        offset,
        [b, second] {
          std::string reason =
              "bytes " + DescribeByte(b) + " " + DescribeByte(second) + " are no GB2312 character";
          // The usual fault of hand-made HZ: a line that ends before its run is closed.
          if (b == '\n' || second == '\n') reason += " (a newline in GB mode: a \"~}\" missing before it?)";
          return reason;
        },
        o);
  }
  std::memcpy(o, &utf8, 4);
  o += utf8 >> 24;
  return TStep::Took2;
}

bool THzToUtf8::Convert(std::string_view in, char* buffer, std::size_t& written) {
  written = 0;
  if (Failed) return false;
  char* o = buffer;
  const auto* begin = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* p = begin;
  const unsigned char* const end = begin + in.size();
  bool ok = true;
  // Step moves an output position of its own, so that the loops can keep theirs in a register.
  auto step = [&](const unsigned char* at, const unsigned char* stop, std::uint64_t offset) {
    char* q = o;
    const TStep result = Step(at, stop, false, offset, q);
    o = q;
    return result;
  };

  if (Held && p != end) {
    const unsigned char unit[2] = {*Held, *p};
    Held.reset();
    const TStep result = step(unit, unit + 2, Position - 1);
    if (result == TStep::Failed)
      ok = false;
    else if (result == TStep::Took2)
      ++p;
  }

  const TGb2312Table* const table = &Table;
  const unsigned char* const lastPair = in.size() >= 2 ? end - 1 : begin;
  // Under Replace the commonest faults inline too, each a U+FFFD and one byte on, as Step makes
  // them: a byte above 0x7F in ASCII text (8-bit GB2312 read as HZ), and in GB text every unit
  // that is no pair and no "~}".
  const bool replace = Errors == TErrorMode::Replace;
  // The mode in a local while the loops run: stores through o could alias the member.
  bool gb = Gb;
  while (ok && p != end) {
    // The common units inline: ASCII runs, pairs, and the two switches; Step does the rest.
    if (!gb) {
      p = CopyAsciiRun(p, end, o);
      if (p < lastPair && p[0] == '~' && p[1] == '{') {
        gb = true;
        p += 2;
      } else if (replace && p != end && *p >= 0x80) {
        do {
          std::memcpy(o, kReplacement, 3);
          o += 3;
          ++p;
        } while (p != end && *p >= 0x80);
        continue;
      }
    }
    if (gb) {
      while (p < lastPair) {
        const std::uint32_t utf8 = table->Utf8OfPair(PairAt(p));
        // Chinese characters all take three bytes: a constant step keeps the output position
        // free of the table load, which would otherwise hold up every next store.
        if (utf8 >= 3u << 24) {
          std::memcpy(o, &utf8, 4);
          o += 3;
          p += 2;
        } else if (utf8 != 0) {
          std::memcpy(o, &utf8, 4);
          o += 2;
          p += 2;
        } else if (p[0] == '~' && p[1] == '}') {
          gb = false;
          p += 2;
          break;
        } else if (replace) {
          std::memcpy(o, kReplacement, 3);
          o += 3;
          p += 1;
        } else {
          break;
        }
      }
      if (!gb) continue;
    }
    if (p == end) break;
    Gb = gb;
    switch (step(p, end, Position + static_cast<std::uint64_t>(p - begin))) {
      case TStep::Took1: p += 1; break;
      case TStep::Took2: p += 2; break;
      case TStep::NeedMore:
        Held = *p;
        p = end;
        break;
      case TStep::Failed: ok = false; break;
    }
    gb = Gb;
  }
  Gb = gb;
  Position += in.size();
  written = static_cast<std::size_t>(o - buffer);
  return ok;
}

bool THzToUtf8::Finish(char* buffer, std::size_t& written) {
  written = 0;
  if (Failed) return false;
  if (!Held) return true;
  const unsigned char unit[1] = {*Held};
  Held.reset();
  char* o = buffer;
  const bool ok = Step(unit, unit + 1, true, Position - 1, o) != TStep::Failed;
  written = static_cast<std::size_t>(o - buffer);
  return ok;
}

bool THzToUtf8::Convert(std::string_view in, std::string& out) {
  return AppendConverted(out, MaxOutput(in.size()),
                         [&](char* buffer, std::size_t& written) { return Convert(in, buffer, written); });
}

bool THzToUtf8::Finish(std::string& out) {
  return AppendConverted(out, kFinishRoom,
                         [&](char* buffer, std::size_t& written) { return Finish(buffer, written); });
}

}  // namespace tavlin::hz
