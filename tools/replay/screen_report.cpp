/*
 * Turns the lines a replay leaves, with its history if given, into a JSON object or UTF-8 text.
 * Screen and history lines are first copied into one common form, so both go through the same
 * formatting. Unless the text is wanted as Copy gives it, decoding for display works on a further
 * copy and the stored bytes stay as received. JSON gives line bytes as hex, while text depends on
 * converters that may not be available.
 */
#include "tools/replay/screen_report.h"

#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/text/display_text.h"
#include "platform/text/gb2312_text.h"

namespace tavlin {

namespace {

// A line as the reports read it, from the screen or from the history: its text in a terminated
// copy, as the screen holds it, and its spans.
struct TReportLine {
  // Zero-filled so that a history line, whose text is copied in without a terminator, still ends
  // in a zero byte.
  std::array<Byte, LineBytes> Text{};
  int Length = 0;
  std::vector<TInverseSpan> Spans;
  THzLineState HzState;
};

TReportLine FromScreen(const TScreenLine& line) {
  TReportLine out;
  out.Text = line.Text();
  out.Length = line.Length();
  out.Spans = line.Spans;
  out.HzState = line.HzState();
  return out;
}

TReportLine FromHistory(const THistoryLines& history, std::size_t index) {
  TReportLine out;
  const std::string_view text = history.Text(index);
  // Copies at most ScreenCols bytes and returns how many it took, so Length matches what is really
  // in the array.
  out.Length = static_cast<int>(text.copy(reinterpret_cast<char*>(out.Text.data()), ScreenCols));
  const std::span<const TInverseSpan> spans = history.Spans(index);
  out.Spans.assign(spans.begin(), spans.end());
  out.HzState = history.HzState(index);
  return out;
}

// The line as the painter hands it to the text drawer: decoded on a copy, as long as the stored text.
std::string DisplayBytes(const TReportLine& line, const TReportOptions& options) {
  // DecodeHzLine rewrites the bytes in place, and JSON reports the undecoded text of the same line
  // too.
  std::array<Byte, LineBytes> copy = line.Text;
  DecodeHzLine(copy.data(), options.Delimiters, options.HzOff, line.HzState);
  return std::string(reinterpret_cast<const char*>(copy.data()), static_cast<size_t>(line.Length));
}

void AppendHex(std::string_view bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xb0 would be negative and index outside kDigits; as
    // unsigned it gives "b0".
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

void AppendJsonLine(const TReportLine& line, std::string& out) {
  out += "{\"text\":\"";
  AppendHex(
      std::string_view(reinterpret_cast<const char*>(line.Text.data()), static_cast<size_t>(line.Length)),
      out);
  out += "\",\"spans\":[";
  for (size_t i = 0; i < line.Spans.size(); ++i) {
    if (i) out += ',';
    out += '[' + std::to_string(line.Spans[i].StartCol) + ',' + std::to_string(line.Spans[i].EndCol) + ']';
  }
  out += "]}";
}

void AppendTextLine(const TReportLine& line, const TReportOptions& options, TGb2312Text& gb2312,
                    const TDisplayText& copied, std::string& out) {
  if (options.AsCopied) {
    out += copied.Utf8(line.Text.data(), options.Delimiters, 0, ScreenCols, line.HzState);
    out += '\n';
    return;
  }
  std::string bytes = DisplayBytes(line, options);
  // Inverted columns, as the painter's InvertRect would leave them: overlapping spans cancel. The
  // painter draws blanks to column 80 behind a line with text, so a span can show past the text.
  std::array<bool, ScreenCols> inverse{};
  size_t shown = bytes.size();
  // An empty line is left alone, so a span on it neither adds blanks nor shows.
  if (options.InverseVideo && !bytes.empty()) {
    for (const TInverseSpan& s : line.Spans) {
      if (s.EndCol < 0) continue;
      for (int col = s.StartCol; col < s.EndCol && col < ScreenCols; ++col) {
        // Toggling makes overlaps cancel: spans 2 to 6 and 4 to 8 leave columns 2, 3, 6 and 7
        // inverted. With five bytes of text, a span 3 to 10 raises shown to 10, and the resize
        // below adds five blanks.
        inverse[static_cast<size_t>(col)] = !inverse[static_cast<size_t>(col)];
        if (static_cast<size_t>(col) + 1 > shown) shown = static_cast<size_t>(col) + 1;
      }
    }
    bytes.resize(shown, ' ');
  }
  bool inverted = false;
  for (size_t col = 0; col < bytes.size();) {
    // Tested only where a glyph starts, so a pair is never split by an escape: if a span begins on
    // its second byte, reverse video starts with the next glyph.
    if (options.InverseVideo && inverse[col] != inverted) {
      inverted = inverse[col];
      out += inverted ? "\x1b[7m" : "\x1b[27m";
    }
    col += gb2312.AppendGlyph(std::string_view(bytes).substr(col), out);
  }
  // Ends reverse video before the line end, so it does not run on into the next line, which starts
  // out assuming it is off.
  if (inverted) out += "\x1b[27m";
  out += '\n';
}

}  // namespace

std::string JsonReport(const TScreenLines& lines, const TTermModes& modes, const TReplayWindow& window,
                       const TReportOptions& options, const THistoryLines* history) {
  std::string out;
  out.reserve(32768);
  out += "{\"cursor\":{\"row\":" + std::to_string(lines.CurRow) + ",\"col\":" + std::to_string(lines.CurCol) +
         "}";
  out += ",\"autowrap\":";
  out += modes.AutoWrap ? "true" : "false";
  out +=
      ",\"scrolls\":" + std::to_string(window.Scrolls) + ",\"repaints\":" + std::to_string(window.Repaints);
  out += ",\"lines\":[";
  for (int row = 0; row < lines.Count(); ++row) {
    if (row) out += ',';
    AppendJsonLine(FromScreen(lines.At(row)), out);
  }
  out += "],\"display\":[";
  for (int row = 0; row < lines.Count(); ++row) {
    if (row) out += ',';
    out += '"';
    AppendHex(DisplayBytes(FromScreen(lines.At(row)), options), out);
    out += '"';
  }
  out += ']';
  // A null history leaves the key out, while one with no lines gives an empty array.
  if (history) {
    out += ",\"history\":[";
    for (size_t i = 0; i < history->Count(); ++i) {
      if (i) out += ',';
      AppendJsonLine(FromHistory(*history, i), out);
    }
    out += ']';
  }
  out += "}\n";
  return out;
}

bool TextReport(const TScreenLines& lines, const TReportOptions& options, std::string& out,
                const THistoryLines* history) {
  TGb2312Text gb2312;
  const TDisplayText copied;
  // Checked before anything is appended, so a failure leaves out as it was.
  if (!gb2312.Ready() || !copied.Ready()) return false;
  if (history)
    for (size_t i = 0; i < history->Count(); ++i)
      AppendTextLine(FromHistory(*history, i), options, gb2312, copied, out);
  // Only lines of length zero are dropped, so one holding just blanks is kept. If all are empty,
  // last ends at -1 and no screen line is printed.
  int last = lines.Count() - 1;
  while (last >= 0 && lines.At(last).Length() == 0) --last;
  for (int row = 0; row <= last; ++row)
    AppendTextLine(FromScreen(lines.At(row)), options, gb2312, copied, out);
  return true;
}

}  // namespace tavlin
