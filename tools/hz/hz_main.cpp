// tavlin-hz: HZ (RFC 1843) archives to UTF-8 and back, streaming, files or standard input to
// standard output or -o FILE.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/gb2312_table.h"
#include "platform/text/hz_to_utf8.h"
#include "platform/text/utf8_to_hz.h"
#include "tools/hz/hz_options.h"
#include "tools/hz/output_file.h"

namespace tavlin::hz {
namespace {

constexpr size_t kReadSize = 64 * 1024;

enum class TOutcome { Converted, Unreadable, Stop };

void Complain(const std::string& message) { std::fprintf(stderr, "tavlin-hz: %s\n", message.c_str()); }

// Converts one input as a stream of its own into out. Unreadable: the input could not be opened
// or read, and the next one may follow; Stop: a conversion or output error ends the run.
template <class TConverter>
TOutcome ConvertOne(const std::string& file, const TGb2312Table& table, TErrorMode errors, TOutputFile& out) {
  const bool fromStdin = file == "-";
  const std::string name = fromStdin ? "standard input" : file;
  const int fd = fromStdin ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Complain(name + ": " + std::strerror(errno));
    return TOutcome::Unreadable;
  }
  TConverter converter(table, errors);
  std::vector<char> buffer(kReadSize);
  std::vector<char> converted(TConverter::MaxOutput(kReadSize));
  std::string error;
  TOutcome outcome = TOutcome::Converted;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Complain(name + ": " + std::strerror(errno));
      outcome = TOutcome::Unreadable;
      break;
    }
    size_t written = 0;
    const bool ok =
        got > 0 ? converter.Convert({buffer.data(), static_cast<size_t>(got)}, converted.data(), written)
                : converter.Finish(converted.data(), written);
    // What came before an error is written first, so that the output shows where it stopped.
    if (!out.Write({converted.data(), written}, error)) {
      Complain(error);
      outcome = TOutcome::Stop;
      break;
    }
    if (!ok) {
      const TConversionError& fault = converter.Error();
      Complain(name + ": byte " + std::to_string(fault.Offset) + ": " + fault.Reason);
      outcome = TOutcome::Stop;
      break;
    }
    if (got == 0) break;
  }
  if (!fromStdin) ::close(fd);
  return outcome;
}

int Run(const THzOptions& options) {
  const TGb2312Table* table = TGb2312Table::Get();
  if (!table) {
    Complain("this system's iconv has no GB2312 converter");
    return 1;
  }
  TOutputFile out;
  std::string error;
  if (!out.Open(options.Output, error)) {
    Complain(error);
    return 1;
  }
  const std::vector<std::string> files =
      options.Files.empty() ? std::vector<std::string>{"-"} : options.Files;
  bool allRead = true;
  for (const std::string& file : files) {
    const TOutcome outcome = options.Encode ? ConvertOne<TUtf8ToHz>(file, *table, options.Errors, out)
                                            : ConvertOne<THzToUtf8>(file, *table, options.Errors, out);
    if (outcome == TOutcome::Stop) return 1;
    if (outcome == TOutcome::Unreadable) allRead = false;
  }
  // An output file takes the place of the old one only when everything went in.
  if (!allRead) return 1;
  if (!out.Commit(error)) {
    Complain(error);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tavlin::hz

int main(int argc, char** argv) {
  using namespace tavlin::hz;
  THzOptions options;
  std::string error;
  if (!ParseHzOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "tavlin-hz: %s\nTry 'tavlin-hz --help' for more information.\n", error.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(kHzHelp, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.Version) {
    std::fputs("tavlin-hz (Tavlin) " TAVLIN_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return Run(options);
}
