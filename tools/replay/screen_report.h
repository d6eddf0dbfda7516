#pragma once
// What tavlin-replay prints about the screen once every byte is applied.
#include <string>

#include "core/history_lines.h"
#include "core/hz_decoder.h"
#include "core/screen_lines.h"
#include "core/term_modes.h"
#include "tools/replay/replay_window.h"

namespace tavlin {

struct TReportOptions {
  THzDelimiters Delimiters;
  bool HzOff = true;
  bool InverseVideo = false;  // mark closed spans with terminal reverse video (for a terminal only)
  bool AsCopied = false;      // the text report gives each line as Copy does, not as it is drawn
};

// The whole state as one JSON object on one line. With history, also a "history" array of the lines
// that scrolled off, oldest first, shaped as "lines" is.
std::string JsonReport(const TScreenLines& lines, const TTermModes& modes, const TReplayWindow& window,
                       const TReportOptions& options, const THistoryLines* history = nullptr);

// The screen as a person reads it: each line decoded for display, in UTF-8, trailing empty lines left
// out; with history, every line that scrolled off comes first. With AsCopied each line is the text
// Copy and the History window give for it: delimiters left out, "~~" outside runs as "~", trailing
// blanks removed. Fails only when GB2312 conversion is not available.
bool TextReport(const TScreenLines& lines, const TReportOptions& options, std::string& out,
                const THistoryLines* history = nullptr);

}  // namespace tavlin
