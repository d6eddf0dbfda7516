#pragma once
// The host's texts, written in UTF-8 and sent in HZ. To add a menu choice, add a row to MenuEntries in
// host_texts.cpp: the key the user types, the title shown in the menu, and the text sent back.
#include <span>

namespace tavlin::hostsim {

struct TMenuEntry {
  const char* Key;    // what the user types, compared without regard to case
  const char* Title;  // one menu line
  const char* Body;   // the answer; '\n' ends a line
};

std::span<const TMenuEntry> MenuEntries();

extern const char* const HostName;  // the banner line, shown in inverse video
extern const char* const Greeting;  // under the banner
extern const char* const Prompt;    // before each input line
extern const char* const UnknownChoice;
extern const char* const Goodbye;
extern const char* const NoFileText;  // "file" chosen without --send-file
extern const char* const AnsiTitle;   // the ANSI page's title, and its lines ('\n' ends one)
extern const char* const AnsiBody;

}  // namespace tavlin::hostsim
