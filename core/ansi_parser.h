#pragma once
// The DEC/ANSI parser of the VT500 series as a state machine over code points: ground, escape,
// escape intermediate, CSI entry/param/intermediate/ignore, the DCS states, the OSC string and the
// SOS/PM/APC string. It hands printable runs, controls, and complete ESC and CSI sequences to its
// actions; DCS, OSC, SOS, PM and APC strings are read to their end and dropped, as is any sequence
// it cannot hold (too many intermediates), so nothing of a sequence ever shows as text. C1 controls
// arrive as code points U+0080..U+009F and act as their 7-bit ESC forms do.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavlin {

// A sequence's parameters, private marker and intermediates.
struct TAnsiSequence {
  static constexpr int MaxParams = 16;
  static constexpr int MaxIntermediates = 2;
  static constexpr uint32_t MaxParamValue = 65535;
  std::array<uint32_t, MaxParams> Params{};
  std::array<bool, MaxParams> Given{};       // false: left empty (the default applies)
  std::array<bool, MaxParams> AfterColon{};  // true: a sub-parameter, after ':' (SGR 38:2:r:g:b)
  int Count = 0;
  char Private = 0;  // '<', '=', '>' or '?' before the parameters, else 0
  std::array<char, MaxIntermediates> Intermediates{};
  int IntermediateCount = 0;

  // Parameter i, or Default when it is missing, empty or 0 where 0 means the default.
  uint32_t Param(int i, uint32_t Default) const { return i < Count && Given[i] ? Params[i] : Default; }
  uint32_t AtLeastOne(int i) const {
    const uint32_t v = Param(i, 1);
    return v == 0 ? 1 : v;
  }
  char Intermediate() const { return IntermediateCount == 1 ? Intermediates[0] : 0; }
};

class IAnsiActions {
 public:
  virtual ~IAnsiActions() = default;
  // Characters to draw: none is a C0 or C1 control or DEL.
  virtual void Print(const char32_t* run, size_t count) = 0;
  // The fast path for the common case: draws the printable ASCII (U+0020..U+007E) at the start of
  // Text, at least its first character, which is one, and says how many it drew.
  virtual size_t PrintAsciiPrefix(const char32_t* text, size_t count) {
    size_t end = 1;
    while (end < count && text[end] - 0x20 < 0x5F) ++end;
    Print(text, end);
    return end;
  }
  // Draws the characters to draw at the start of Text, at least its first, which is one, and says
  // how many it drew: the scan for the run's end and the drawing in one pass where the actions can.
  virtual size_t PrintPrefix(const char32_t* text, size_t count) {
    if (text[0] < 0x7F) return PrintAsciiPrefix(text, count);
    size_t end = 1;
    while (end < count && (text[end] - 0x20 < 0x5F || text[end] >= 0xA0)) ++end;
    Print(text, end);
    return end;
  }
  // A C0 control, or a C1 one other than those that open a sequence or string.
  virtual void Execute(char32_t control) = 0;
  virtual void EscDispatch(const TAnsiSequence& seq, char32_t final) = 0;
  virtual void CsiDispatch(const TAnsiSequence& seq, char32_t final) = 0;
};

class TAnsiParser {
 public:
  explicit TAnsiParser(IAnsiActions& actions) : Actions(actions) {}

  void Feed(const char32_t* text, size_t count);
  void Reset() { State = TState::Ground; }

 private:
  enum class TState : uint8_t {
    Ground,
    Escape,
    EscapeIntermediate,
    CsiEntry,
    CsiParam,
    CsiIntermediate,
    CsiIgnore,
    DcsEntry,
    DcsParam,
    DcsIntermediate,
    DcsPassthrough,
    DcsIgnore,
    OscString,
    SosPmApcString,
  };

  void Step(char32_t c);
  bool Anywhere(char32_t c);
  void Clear();
  void Collect(char32_t c);
  void Param(char32_t c);
  void Enter(TState state) { State = state; }

  IAnsiActions& Actions;
  TState State = TState::Ground;
  TAnsiSequence Seq;
  bool Overflow = false;    // more intermediates than a sequence holds: dispatched as nothing
  bool ParamsFull = false;  // parameters past MaxParams are dropped
};

}  // namespace tavlin
