/*
 * Plays the host's side of a call by queueing everything it says in Out; nothing here touches a
 * device, so the order of calls is the order of the bytes sent. Start draws the screen and adds
 * what the options ask for, Receive echoes typing and gathers it in Line, and a CR hands that line
 * to Answer. Each path through Answer ends with a new prompt. "bye" is caught in Receive instead,
 * because its return value is what tells the caller that the session is over.
 */
#include "tools/hostsim/host_session.h"

#include <charconv>

#include "core/ascii.h"
#include "tools/hostsim/host_texts.h"
#include "tools/hostsim/hz_text.h"

namespace tavlin::hostsim {
namespace {

constexpr std::size_t LineRoom = 4096;  // a typed line longer than this is cut

std::string At(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }
const std::string Inverse = "\x1b[7m";
const std::string Normal = "\x1b[m";

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// Rows and columns count from 1. The three greeting lines take rows 4 to 6, one row stays blank,
// the four menu entries take 8 to 11, "m" 12 and "bye" 13, and the cursor ends on row 15.
void THostSession::DrawScreen() {
  std::string screen = "\x1b[2J" + At(1, 1);
  screen += At(2, 20) + Inverse + EncodeHz(HostName) + Normal;
  int row = 4;
  std::string_view greeting = Greeting;
  for (std::size_t start = 0; start <= greeting.size();) {
    std::size_t end = greeting.find('\n', start);
    if (end == std::string_view::npos) end = greeting.size();
    screen += At(row++, 3) + EncodeHz(greeting.substr(start, end - start));
    start = end + 1;
  }
  row += 1;
  for (const TMenuEntry& e : MenuEntries())
    screen += At(row++, 8) + Inverse + " " + e.Key + " " + Normal + "  " + EncodeHz(e.Title);
  screen += At(row++, 8) + Inverse + " m " + Normal + "  " + EncodeHz("菜单");
  screen += At(row++, 8) + Inverse + " bye " + Normal + EncodeHz("离开本站");
  screen += At(row + 1, 1);
  Out.Text(screen);
}

void THostSession::SendPrompt() { Out.Text(Inverse + EncodeHz(Prompt) + Normal); }

void THostSession::Start() {
  Line.clear();
  DrawScreen();
  if (!Options.SendFile.empty()) Out.File(Options.SendFile);
  if (Options.FloodBytes) Out.RandomBytes(Options.FloodBytes);
  if (!Options.SendFile.empty() || Options.FloodBytes) Out.Text("\r\n");
  SendPrompt();
}

void THostSession::Answer(const std::string& typed) {
  const std::string line = AsciiLowered(Trim(typed));
  if (line.empty()) {
    SendPrompt();
    return;
  }
  if (line == "m" || line == "menu") {
    DrawScreen();
    SendPrompt();
    return;
  }
  // Looked up after "m" and before "file" and "flood": a table row with the key "m" would never be
  // reached, and one with the key "file" would hide that command.
  for (const TMenuEntry& e : MenuEntries()) {
    if (line == AsciiLowered(e.Key)) {
      Out.Text(EncodeHz(std::string(e.Body) + "\n\n"));
      SendPrompt();
      return;
    }
  }
  if (line == "file") {
    if (Options.SendFile.empty() || !Out.File(Options.SendFile)) Out.Text(EncodeHz(NoFileText));
    Out.Text("\r\n");
    SendPrompt();
    return;
  }
  if (line == "flood" || line.rfind("flood ", 0) == 0) {
    uint64_t count = Options.FloodBytes ? Options.FloodBytes : 10000;
    std::string_view arg = std::string_view(line).substr(5);
    while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
    // from_chars leaves count alone when it finds no number or one too big, so "flood abc" sends
    // the default, while "flood 500" sends 500.
    if (!arg.empty()) std::from_chars(arg.data(), arg.data() + arg.size(), count);
    Out.RandomBytes(count);
    Out.Text("\r\n");
    SendPrompt();
    return;
  }
  Out.Text(EncodeHz(std::string(UnknownChoice) + "\n"));
  SendPrompt();
}

bool THostSession::Receive(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') {
      Out.Text("\r\n");
      std::string line = AsciiLowered(Trim(Line));
      if (line == "bye") {
        Out.Text(EncodeHz(std::string(Goodbye) + "\n"));
        Line.clear();
        return true;
      }
      Answer(Line);
      Line.clear();
    } else if (c == '\n') {
      // Enter is CR; an LF after it adds nothing.
    } else if (c == '\b' || c == 0x7F) {
      // With nothing typed there is nothing to rub out, so the prompt itself can't be erased.
      if (!Line.empty()) {
        Line.pop_back();
        Out.Text("\b \b");
      }
    } else {
      if (Line.size() < LineRoom) Line += c;
      Out.Text(std::string_view(&c, 1));
    }
  }
  return false;
}

}  // namespace tavlin::hostsim
