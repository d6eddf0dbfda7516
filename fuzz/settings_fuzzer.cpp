// The settings load and save on arbitrary files: the input is eight fields separated by NUL (the
// port, baud, parity, stop and data bits characters and the three texts), then the file. Loading
// any file must simply work; after a save, a load gives back what was saved (texts cut to their
// room, the baud cut to its three first digits), and every line of the old file that held none of
// the eight keys is still there, in order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii.h"
#include "fuzz/fuzz_files.h"
#include "settings/term_settings.h"

using namespace tavlin::fuzz;

namespace {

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
    if (tavlin::AsciiLowered(line).find(key) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto taken = TakeFields<8>(input);
  if (!taken) return 0;
  const auto& fields = *taken;
  const std::string& file = ScratchFile();
  WriteAll(file, input);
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
      back.ModemInit != saved.ModemInit || back.DialPrefix != saved.DialPrefix ||
      back.PhoneNumber != saved.PhoneNumber) {
    std::fprintf(stderr, "saved %s|%u|%s|%s, read back %s|%u|%s|%s\n", saved.ModemInit.c_str(), savedBaud,
                 saved.DialPrefix.c_str(), saved.PhoneNumber.c_str(), back.ModemInit.c_str(), back.BaudCode,
                 back.DialPrefix.c_str(), back.PhoneNumber.c_str());
    std::abort();
  }
  const std::string after = ReadAll(file);
  if (!MarkKept(input, after)) {
    std::fprintf(stderr, "the byte-order mark was lost\n");
    std::abort();
  }
  std::vector<std::string_view> kept;
  for (const auto& line : SplitLines(input))
    if (!MayChange(line)) kept.push_back(line);
  if (const size_t lost = LinesLost(kept, SplitLines(after)); lost != 0) {
    std::fprintf(stderr, "%zu lines of the old file were lost\n", lost);
    std::abort();
  }
  return 0;
}
