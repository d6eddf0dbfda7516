#include "tools/replay/screen_report.h"

#include <array>
#include <cstdio>

#include "platform/text/gb2312_text.h"

namespace tavlin {

namespace {

// The line as the painter hands it to the text drawer: decoded on a copy, as long as the stored text.
std::string DisplayBytes(const TScreenLine& line, const TReportOptions& options) {
  std::array<Byte, LineBytes> copy = line.Text();
  const int length = line.Length();
  DecodeHzLine(copy.data(), options.Delimiters, options.HzOff);
  return std::string(reinterpret_cast<const char*>(copy.data()), static_cast<size_t>(length));
}

void AppendHex(std::string_view bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

}  // namespace

std::string JsonReport(const TScreenLines& lines, const TTermModes& modes, const TReplayWindow& window, const TReportOptions& options) {
  std::string out;
  out.reserve(32768);
  out += "{\"cursor\":{\"row\":" + std::to_string(lines.CurRow) + ",\"col\":" + std::to_string(lines.CurCol) + "}";
  out += ",\"autowrap\":";
  out += modes.AutoWrap ? "true" : "false";
  out += ",\"scrolls\":" + std::to_string(window.Scrolls) + ",\"repaints\":" + std::to_string(window.Repaints);
  out += ",\"lines\":[";
  for (int row = 0; row < lines.Count(); ++row) {
    const TScreenLine& line = lines.At(row);
    if (row) out += ',';
    out += "{\"text\":\"";
    AppendHex(std::string_view(reinterpret_cast<const char*>(line.Text().data()), static_cast<size_t>(line.Length())), out);
    out += "\",\"spans\":[";
    for (const TInverseSpan& span : line.Spans) {
      if (&span != &line.Spans.front()) out += ',';
      out += '[' + std::to_string(span.StartCol) + ',' + std::to_string(span.EndCol) + ']';
    }
    out += "]}";
  }
  out += "],\"display\":[";
  for (int row = 0; row < lines.Count(); ++row) {
    if (row) out += ',';
    out += '"';
    AppendHex(DisplayBytes(lines.At(row), options), out);
    out += '"';
  }
  out += "]}\n";
  return out;
}

bool TextReport(const TScreenLines& lines, const TReportOptions& options, std::string& out) {
  TGb2312Text gb2312;
  if (!gb2312.Ready()) return false;
  int last = lines.Count() - 1;
  while (last >= 0 && lines.At(last).Length() == 0) --last;
  for (int row = 0; row <= last; ++row) {
    const TScreenLine& line = lines.At(row);
    std::string bytes = DisplayBytes(line, options);
    // Inverted columns, as the painter's InvertRect would leave them: overlapping spans cancel. The
    // painter draws blanks to column 80 behind a line with text, so a span can show past the text.
    std::array<bool, ScreenCols> inverse{};
    size_t shown = bytes.size();
    if (options.InverseVideo && !bytes.empty()) {
      for (const TInverseSpan& s : line.Spans) {
        if (s.EndCol < 0) continue;
        for (int col = s.StartCol; col < s.EndCol && col < ScreenCols; ++col) {
          inverse[static_cast<size_t>(col)] = !inverse[static_cast<size_t>(col)];
          if (static_cast<size_t>(col) + 1 > shown) shown = static_cast<size_t>(col) + 1;
        }
      }
      bytes.resize(shown, ' ');
    }
    bool inverted = false;
    for (size_t col = 0; col < bytes.size();) {
      if (options.InverseVideo && inverse[col] != inverted) {
        inverted = inverse[col];
        out += inverted ? "\x1b[7m" : "\x1b[27m";
      }
      col += gb2312.AppendGlyph(std::string_view(bytes).substr(col), out);
    }
    if (inverted) out += "\x1b[27m";
    out += '\n';
  }
  return true;
}

}  // namespace tavlin
