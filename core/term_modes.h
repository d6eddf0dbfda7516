#pragma once
// The terminal's modes: what the host's sequences, the menu and the quit query switch while the
// program runs. Every one starts at the value below at every start and is never saved. The
// application owns the one record and hands it to the parts that read or switch a mode.
#include "core/hz_decoder.h"

namespace tavlin {

struct TTermModes {
  // Off at start; ESC [ 7 h and ESC [ 7 l switch it; the buffer's PutChar reads it.
  bool AutoWrap = false;
  // The delimiters the painter decodes with; the Delimiter dialog changes them, its reset command
  // puts back the defaults.
  THzDelimiters HzDelimiters;
  // Auto HZ: every carriage return sent is followed by "~{".
  bool AutoHzAfterReturn = false;
  // Set once the user confirmed quitting with hang-up; Hang Up then leaves DTR low and does not pause.
  bool Quitting = false;
};

}  // namespace tavlin
