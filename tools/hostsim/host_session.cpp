/*
 * Plays the host's side of a call: it echoes typed bytes, gathers them into Line and answers each
 * line at its CR. Receive handles "bye" itself and hands other lines to Answer, whose branches all
 * finish with a new prompt. Output goes to the shared queue in the order it is to be sent, and
 * text that may hold Chinese goes through EncodeHz first.
 */
#include "tools/hostsim/host_session.h"

#include <charconv>

#include "core/ascii.h"
#include "tools/hostsim/host_texts.h"
#include "tools/hostsim/hz_text.h"

namespace tavlin::hostsim {
namespace {

constexpr std::size_t LineRoom = 4096;  // a typed line longer than this is cut

// The ANSI cursor position sequence; rows and columns count from 1.
std::string At(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }
const std::string Inverse = "\x1b[7m";
const std::string Normal = "\x1b[m";

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

void THostSession::DrawScreen() {
  std::string screen = "\x1b[2J" + At(1, 1);
  screen += At(2, 20) + Inverse + EncodeHz(HostName) + Normal;
  int row = 4;
  std::string_view greeting = Greeting;
  // The <= lets an empty last line still take a row; after the last line start becomes size + 1,
  // which ends the loop.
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
  // The rows follow from the texts: three greeting lines on 4 to 6, four entries on 8 to 11, m on
  // 12, bye on 13, and the cursor on 15.
  screen += At(row + 1, 1);
  Out.Text(screen);
}

void THostSession::DrawAnsiPage() {
  auto sgr = [](const std::string& p) { return "\x1b[" + p + "m"; };
  // DEC special graphics for the box: l q k on top, x at the sides, m q j below.
  const std::string graphics = "\x1b(0", ascii = "\x1b(B";
  std::string page = sgr("0") + "\x1b[2J" + At(1, 1);
  // The corner in column 3 and 74 dashes in 4 to 77 put the right corner in 78, where the side
  // strokes below stand too. Switching back to ASCII matters, since later lowercase letters would
  // otherwise show as line drawing.
  page += At(2, 3) + graphics + "l" + std::string(74, 'q') + "k" + ascii;
  for (int row = 3; row <= 11; ++row)
    page += At(row, 3) + graphics + "x" + ascii + At(row, 78) + graphics + "x" + ascii;
  page += At(12, 3) + graphics + "m" + std::string(74, 'q') + "j" + ascii;
  page += At(3, 6) + sgr("1;33;44") + " " + EncodeHz(AnsiTitle) + " " + sgr("0");
  int row = 5;
  std::string_view lines = AnsiBody;
  for (std::size_t start = 0; start <= lines.size();) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    page += At(row++, 6) + sgr(row % 2 ? "36" : "32") + EncodeHz(lines.substr(start, end - start)) + sgr("0");
    start = end + 1;
  }
  // The sixteen colours, a ramp of the 256 and one of direct colour, and the attributes.
  page += At(14, 3);
  for (int c = 0; c < 16; ++c) page += sgr("48;5;" + std::to_string(c)) + "    ";
  page += sgr("0") + At(15, 3);
  for (int c = 232; c < 256; ++c) page += sgr("48;5;" + std::to_string(c)) + "  ";
  page += sgr("0") + At(16, 3);
  // Red climbs from 0 to 230 while blue falls from 240 to 10, so each component stays within 0 to
  // 255.
  for (int i = 0; i < 24; ++i)
    page += sgr("48;2;" + std::to_string(i * 10) + ";64;" + std::to_string(240 - i * 10)) + "  ";
  page += sgr("0") + At(18, 3) + sgr("1") + "bold" + sgr("0") + " " + sgr("2") + "dim" + sgr("0") + " " +
          sgr("3") + "italic" + sgr("0") + " " + sgr("4") + "underline" + sgr("0") + " " + sgr("7") +
          "inverse" + sgr("0") + " " + sgr("9") + "strike" + sgr("0") + " " + sgr("5") + "blink" + sgr("0");
  page += At(20, 3) + sgr("7") + " m " + sgr("0") + "  " + EncodeHz("菜单") + "   " + sgr("7") + " bye " +
          sgr("0") + EncodeHz("离开本站") + At(22, 1);
  Out.Text(page);
}

void THostSession::SendPrompt() { Out.Text(Inverse + EncodeHz(Prompt) + Normal); }

void THostSession::Start() {
  // Drops what was left half typed when an earlier session ended.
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
  // The first row whose key matches wins, and a key named like one of the commands below would
  // hide that command.
  for (const TMenuEntry& e : MenuEntries()) {
    if (line == AsciiLowered(e.Key)) {
      Out.Text(EncodeHz(std::string(e.Body) + "\n\n"));
      SendPrompt();
      return;
    }
  }
  if (line == "ansi") {
    DrawAnsiPage();
    SendPrompt();
    return;
  }
  if (line == "file") {
    if (Options.SendFile.empty() || !Out.File(Options.SendFile)) Out.Text(EncodeHz(NoFileText));
    Out.Text("\r\n");
    SendPrompt();
    return;
  }
  // The space in the second test keeps "floods" out. For "flood 500" the argument is " 500",
  // giving 500; for "flood x" from_chars fails and leaves count at its default.
  if (line == "flood" || line.rfind("flood ", 0) == 0) {
    uint64_t count = Options.FloodBytes ? Options.FloodBytes : 10000;
    std::string_view arg = std::string_view(line).substr(5);
    while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
    if (!arg.empty()) std::from_chars(arg.data(), arg.data() + arg.size(), count);
    Out.RandomBytes(count);
    Out.Text("\r\n");
    SendPrompt();
    return;
  }
  Out.Text(EncodeHz(std::string(UnknownChoice) + "\n"));
  SendPrompt();
}

// Echo is byte by byte, so the line is already on the screen when its CR arrives. At "bye" the
// rest of the bytes is dropped.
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
      if (!Line.empty()) {
        Line.pop_back();
        Out.Text("\b \b");
      }
    } else {
      // Past the limit bytes are still echoed but no longer stored.
      if (Line.size() < LineRoom) Line += c;
      Out.Text(std::string_view(&c, 1));
    }
  }
  return false;
}

}  // namespace tavlin::hostsim
