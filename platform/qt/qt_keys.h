#pragma once
// A Qt key press as the terminal receives it: the virtual-key code of its WM_KEYDOWN, and the
// character codes of its WM_CHAR messages (one per byte; a Chinese character is its two GB2312
// bytes, lead byte first; a character GB2312 lacks gives none, and is counted).
#include <QString>
#include <Qt>
#include <cstddef>
#include <string>

#include "platform/text/gb2312_codec.h"

namespace tavlin {

// What a key press or a commit types: its WM_CHAR codes, and how many of its characters had no
// GB2312 form and were left out, since the line cannot carry them.
struct TTypedText {
  std::string Bytes;
  std::size_t NotSent = 0;
};

// 0 for a key that has no virtual-key code here.
int VirtualKeyFromQt(int qtKey);

// The WM_CHAR codes a key press types: Backspace 8, Tab 9, Enter 13, Esc 27, Ctrl with a letter its
// control code, text as itself (beyond ASCII in GB2312). Keys that type nothing give nothing, and
// neither do Alt combinations, which belong to the menu.
TTypedText TypedBytes(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, TGb2312Codec& codec);

// Text committed by an input method, as WM_CHAR codes.
TTypedText CommittedBytes(const QString& text, TGb2312Codec& codec);

}  // namespace tavlin
