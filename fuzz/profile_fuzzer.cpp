// The profile reader and writer on arbitrary files. The input is "section NUL key NUL value NUL file";
// after the key is written it must read back as written, and every line of the old file but the one
// that held the key must still be there, in order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_files.h"
#include "platform/profile.h"

using namespace tavlin::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto fields = TakeFields<3>(input);
  if (!fields) return 0;
  const auto [section, key, value] = *fields;
  const std::string& file = ScratchFile();
  WriteAll(file, input);
  // Reads of arbitrary files must simply work.
  (void)tavlin::GetPrivateProfileString(section, key, "", 4096, file);
  (void)tavlin::GetPrivateProfileInt(section, key, 7, file);

  if (!tavlin::WritePrivateProfileString(section, key, value, file)) return 0;
  const std::string readBack =
      tavlin::GetPrivateProfileString(section, key, "<none>", value.size() + 1, file);
  if (readBack != value) {
    std::fprintf(stderr, "wrote [%.*s] %.*s=%.*s, read back %s\n", int(section.size()), section.data(),
                 int(key.size()), key.data(), int(value.size()), value.data(), readBack.c_str());
    std::abort();
  }
  const std::string after = ReadAll(file);
  if (!MarkKept(input, after)) {
    std::fprintf(stderr, "the byte-order mark was lost\n");
    std::abort();
  }
  const size_t missing = LinesLost(SplitLines(input), SplitLines(after));
  // All old lines but at most the one that held the key survive, in order.
  if (missing > 1) {
    std::fprintf(stderr, "%zu lines of the old file were lost\n", missing);
    std::abort();
  }
  return 0;
}
