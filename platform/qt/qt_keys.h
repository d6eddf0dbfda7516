#pragma once
// A Qt key press as the terminal receives it: the virtual-key code of its WM_KEYDOWN, and the
// character codes of its WM_CHAR messages (one per byte; a Chinese character is its two GB2312
// bytes, lead byte first; a character GB2312 lacks gives none).
#include <Qt>
#include <QString>
#include <string>

#include "platform/text/gb2312_codec.h"

namespace tavlin {

// 0 for a key that has no virtual-key code here.
int VirtualKeyFromQt(int qtKey);

// The WM_CHAR codes a key press types: Backspace 8, Tab 9, Enter 13, Esc 27, Ctrl with a letter its
// control code, text as itself (beyond ASCII in GB2312). Keys that type nothing give nothing, and
// neither do Alt combinations, which belong to the menu.
std::string TypedBytes(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, TGb2312Codec& codec);

// Text committed by an input method, as WM_CHAR codes.
std::string CommittedBytes(const QString& text, TGb2312Codec& codec);

}  // namespace tavlin
