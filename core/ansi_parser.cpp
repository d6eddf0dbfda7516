#include "core/ansi_parser.h"

namespace tavlin {

namespace {

constexpr bool IsC0(char32_t c) { return c < 0x20; }
constexpr bool IsPrintable(char32_t c) { return (c >= 0x20 && c < 0x7F) || c >= 0xA0; }

}  // namespace

void TAnsiParser::Feed(const char32_t* text, size_t count) {
  size_t at = 0;
  while (at < count) {
    if (State == TState::Ground && IsPrintable(text[at])) {
      // ASCII straight to its own path: the colourful text between SGRs is the common short run.
      at += text[at] < 0x7F ? Actions.PrintAsciiPrefix(text + at, count - at)
                            : Actions.PrintPrefix(text + at, count - at);
      continue;
    }
    const char32_t c = text[at];
    // CR, LF and the other C0 controls in ground act at once; CAN, SUB and ESC change the state.
    if (State == TState::Ground && IsC0(c) && c != 0x18 && c != 0x1A && c != 0x1B) {
      Actions.Execute(c);
      ++at;
      continue;
    }
    // A CSI, the other common case (an SGR every few characters): its introducer, parameters and
    // final without the transitions none of them can take.
    if (State == TState::Ground && c == 0x1B && at + 1 < count && text[at + 1] == '[') {
      Clear();
      State = TState::CsiEntry;
      at += 2;
      continue;
    }
    if (State == TState::CsiParam || State == TState::CsiEntry) {
      if ((c >= '0' && c <= '9') || c == ';') {
        Param(c);
        State = TState::CsiParam;
        ++at;
        continue;
      }
      if (c >= 0x40 && c <= 0x7E) {
        State = TState::Ground;
        Actions.CsiDispatch(Seq, c);
        ++at;
        continue;
      }
    }
    Step(text[at++]);
  }
}

void TAnsiParser::Clear() {
  Seq.Count = 0;
  Seq.Private = 0;
  Seq.IntermediateCount = 0;
  Overflow = false;
  ParamsFull = false;
}

void TAnsiParser::Collect(char32_t c) {
  if (Seq.IntermediateCount < TAnsiSequence::MaxIntermediates)
    Seq.Intermediates[static_cast<size_t>(Seq.IntermediateCount++)] = static_cast<char>(c);
  else
    Overflow = true;
}

// A digit adds to the current parameter; ';' or ':' starts the next one.
void TAnsiParser::Param(char32_t c) {
  if (Seq.Count == 0) {
    Seq.Count = 1;
    Seq.Params[0] = 0;
    Seq.Given[0] = false;
    Seq.AfterColon[0] = false;
  }
  if (c == ';' || c == ':') {
    if (Seq.Count == TAnsiSequence::MaxParams) {
      ParamsFull = true;  // parameters past the last one held are dropped; the rest still acts
      return;
    }
    const auto i = static_cast<size_t>(Seq.Count++);
    Seq.Params[i] = 0;
    Seq.Given[i] = false;
    Seq.AfterColon[i] = c == ':';
    return;
  }
  const auto i = static_cast<size_t>(Seq.Count - 1);
  if (ParamsFull) return;
  Seq.Given[i] = true;
  const uint32_t v = Seq.Params[i] * 10 + (c - '0');
  Seq.Params[i] = v > TAnsiSequence::MaxParamValue ? TAnsiSequence::MaxParamValue : v;
}

// The transitions that hold in every state.
bool TAnsiParser::Anywhere(char32_t c) {
  if (c == 0x18 || c == 0x1A) {
    Actions.Execute(c);
    Enter(TState::Ground);
    return true;
  }
  if (c == 0x1B) {
    Clear();
    Enter(TState::Escape);
    return true;
  }
  if (c < 0x80 || c > 0x9F) return false;
  switch (c) {
    case 0x90:
      Clear();
      Enter(TState::DcsEntry);
      break;
    case 0x9B:
      Clear();
      Enter(TState::CsiEntry);
      break;
    case 0x9C: Enter(TState::Ground); break;
    case 0x9D: Enter(TState::OscString); break;
    case 0x98:
    case 0x9E:
    case 0x9F: Enter(TState::SosPmApcString); break;
    default: Actions.Execute(c); Enter(TState::Ground);
  }
  return true;
}

void TAnsiParser::Step(char32_t c) {
  if (Anywhere(c)) return;
  // Past U+009F only ground draws; inside a sequence such a character is passed over.
  if (c >= 0xA0 && State != TState::Ground) return;
  switch (State) {
    case TState::Ground:
      if (IsC0(c))
        Actions.Execute(c);
      else if (c != 0x7F)
        Actions.Print(&c, 1);
      return;

    case TState::Escape:
      if (IsC0(c)) {
        Actions.Execute(c);
      } else if (c >= 0x20 && c <= 0x2F) {
        Collect(c);
        Enter(TState::EscapeIntermediate);
      } else if (c == '[') {
        Clear();
        Enter(TState::CsiEntry);
      } else if (c == ']') {
        Enter(TState::OscString);
      } else if (c == 'P') {
        Clear();
        Enter(TState::DcsEntry);
      } else if (c == 'X' || c == '^' || c == '_') {
        Enter(TState::SosPmApcString);
      } else if (c != 0x7F) {
        Actions.EscDispatch(Seq, c);
        Enter(TState::Ground);
      }
      return;

    case TState::EscapeIntermediate:
      if (IsC0(c)) {
        Actions.Execute(c);
      } else if (c <= 0x2F) {
        Collect(c);
      } else if (c != 0x7F) {
        if (!Overflow) Actions.EscDispatch(Seq, c);
        Enter(TState::Ground);
      }
      return;

    case TState::CsiEntry:
    case TState::CsiParam:
      if (IsC0(c)) {
        Actions.Execute(c);
      } else if (c <= 0x2F) {
        Collect(c);
        Enter(TState::CsiIntermediate);
      } else if (c <= 0x3B) {
        Param(c);
        Enter(TState::CsiParam);
      } else if (c <= 0x3F) {
        if (State == TState::CsiEntry) {
          Seq.Private = static_cast<char>(c);
          Enter(TState::CsiParam);
        } else {
          Enter(TState::CsiIgnore);
        }
      } else if (c != 0x7F) {
        Actions.CsiDispatch(Seq, c);
        Enter(TState::Ground);
      }
      return;

    case TState::CsiIntermediate:
      if (IsC0(c)) {
        Actions.Execute(c);
      } else if (c <= 0x2F) {
        Collect(c);
      } else if (c <= 0x3F) {
        Enter(TState::CsiIgnore);
      } else if (c != 0x7F) {
        if (!Overflow) Actions.CsiDispatch(Seq, c);
        Enter(TState::Ground);
      }
      return;

    case TState::CsiIgnore:
      if (IsC0(c))
        Actions.Execute(c);
      else if (c >= 0x40 && c <= 0x7E)
        Enter(TState::Ground);
      return;

    case TState::DcsEntry:
    case TState::DcsParam:
    case TState::DcsIntermediate:
      // A device control string's header is read as a CSI's is, then its data passed over.
      if (IsC0(c) || c == 0x7F) return;
      if (c <= 0x2F)
        Enter(TState::DcsIntermediate);
      else if (c <= 0x3F)
        Enter(State == TState::DcsIntermediate || c == ':' || (c >= 0x3C && State == TState::DcsParam)
                  ? TState::DcsIgnore
                  : TState::DcsParam);
      else
        Enter(TState::DcsPassthrough);
      return;

    case TState::DcsPassthrough:
    case TState::DcsIgnore:
    case TState::SosPmApcString: return;  // to the string terminator, which Anywhere sees

    case TState::OscString:
      if (c == 0x07) Enter(TState::Ground);  // xterm ends an OSC with BEL as well as with ST
      return;
  }
}

}  // namespace tavlin
