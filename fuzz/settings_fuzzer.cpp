// The settings load and save on arbitrary files: the input is eight fields separated by NUL (the
// port, baud, parity, stop and data bits characters and the three texts), then the file. Loading
// any file must simply work; after a save, a load gives back what was saved (texts cut to their
// room, the baud cut to its three first digits), and every line of the old file that held none of
// the eight keys is still there, in order.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "settings/term_settings.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The writer may end a last line that had no line end, with the file's own CR LF.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

const std::string& ScratchFile() {
  static const std::string path = [] {
    char folder[] = "/tmp/tavlin-fuzz-settings-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/Tavlin.ini";
  }();
  return path;
}

// What a dialog can hand over: no line ends, at most the field's room.
std::string Text(std::string_view field, std::size_t room) {
  std::string out;
  for (char c : field)
    if (c != '\r' && c != '\n' && out.size() < room) out += c;
  return out;
}

char Char(std::string_view field) {
  const std::string one = Text(field, 1);
  return one.empty() ? '\0' : one[0];
}

// Lines that hold one of the eight keys (or could be taken for one) may change; the rest may not.
bool MayChange(std::string_view line) {
  for (const char* key : {"comm port", "baud", "parity", "stop bits", "data bits", "modem initial sequence",
                          "dialstart", "phonenumber"}) {
    std::string lower(line);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find(key) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view fields[8];
  for (auto& field : fields) {
    const auto nul = input.find('\0');
    if (nul == std::string_view::npos) return 0;
    field = input.substr(0, nul);
    input.remove_prefix(nul + 1);
  }
  const std::string& file = ScratchFile();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  tavlin::TTermSettings loaded;
  tavlin::LoadSettings(loaded, file);

  tavlin::TTermSettings saved;
  saved.CommPort = Char(fields[0]);
  unsigned baud = 0;
  for (char c : fields[1].substr(0, 5))
    if (c >= '0' && c <= '9') baud = baud * 10 + static_cast<unsigned>(c - '0');
  saved.BaudCode = static_cast<uint16_t>(baud > UINT16_MAX ? UINT16_MAX : baud);
  saved.ParityChar = Char(fields[2]);
  saved.StopBitsChar = Char(fields[3]);
  saved.DataBitsChar = Char(fields[4]);
  saved.ModemInit = Text(fields[5], tavlin::SettingsTextRoom);
  saved.DialPrefix = Text(fields[6], tavlin::SettingsTextRoom);
  saved.PhoneNumber = Text(fields[7], tavlin::SettingsTextRoom);
  // A NUL ends a C string; the texts have none, being cut at one above.
  tavlin::SaveSettings(saved, file);

  tavlin::TTermSettings back;
  tavlin::LoadSettings(back, file);
  const uint16_t savedBaud = static_cast<uint16_t>(std::stoul(std::to_string(saved.BaudCode).substr(0, 3)));
  if (back.CommPort != saved.CommPort || back.BaudCode != savedBaud || back.ParityChar != saved.ParityChar ||
      back.StopBitsChar != saved.StopBitsChar || back.DataBitsChar != saved.DataBitsChar ||
      back.ModemInit != saved.ModemInit || back.DialPrefix != saved.DialPrefix || back.PhoneNumber != saved.PhoneNumber) {
    std::fprintf(stderr, "saved %s|%u|%s|%s, read back %s|%u|%s|%s\n", saved.ModemInit.c_str(), savedBaud,
                 saved.DialPrefix.c_str(), saved.PhoneNumber.c_str(), back.ModemInit.c_str(), back.BaudCode,
                 back.DialPrefix.c_str(), back.PhoneNumber.c_str());
    std::abort();
  }
  const std::string after = ReadAll(file);
  const auto newLines = SplitLines(after);
  size_t next = 0;
  for (const auto& line : SplitLines(input)) {
    if (MayChange(line)) continue;
    size_t at = next;
    while (at < newLines.size() && newLines[at] != line) ++at;
    if (at == newLines.size()) {
      std::fprintf(stderr, "a line of the old file was lost: %.*s\n", int(line.size()), line.data());
      std::abort();
    }
    next = at + 1;
  }
  return 0;
}
