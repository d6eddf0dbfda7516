// tavlin-replay: feeds a capture of received bytes through the terminal core, as the receive poll
// would, and prints the screen it leaves.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/escape_interpreter.h"
#include "core/host_encoding.h"
#include "core/hz_decoder.h"
#include "core/screen_lines.h"
#include "core/term_modes.h"
#include "platform/install_layout.h"
#include "tools/replay/ansi_replay.h"
#include "tools/replay/lf_line_ends.h"
#include "tools/replay/replay_window.h"
#include "tools/replay/screen_report.h"

namespace {

constexpr const char* kUsage =
    "Usage: tavlin-replay [--json] [--history] [--newline] [--copy] [--hz-on] [--delimiters EIGHT] [FILE]\n"
    "       tavlin-replay --emulation ansi [--size COLSxROWS] [--encoding NAME] [--history] [FILE]\n"
    "Feeds the bytes of FILE (or standard input, also for \"-\") through the terminal, as the window's\n"
    "receive poll does, and prints the screen they leave: the 60-line one of the tavlin emulation, or\n"
    "the ANSI emulation's.\n"
    "\n"
    "  --emulation NAME    tavlin (the default: the HZ terminal) or ansi (the xterm-like one)\n"
    "  --size COLSxROWS    the ANSI screen's size, each 1 to 1000 (default 80x24); ansi only\n"
    "  --encoding NAME     the host's encoding: gb2312 (the default), gbk, gb18030, big5, utf-8 or hz;\n"
    "                      the tavlin emulation shows GB2312 and HZ only, so takes gb2312 or hz (the\n"
    "                      same thing to it)\n"
    "  --json              print one JSON object: cursor, autowrap, scrolls, repaints, every line's\n"
    "                      text and spans, and each line as decoded for display (bytes in hex)\n"
    "  --history           print every line that scrolled off the top, oldest first, before the\n"
    "                      screen: the whole capture as text; with --json a \"history\" array\n"
    "                      shaped as \"lines\"\n"
    "  --newline           take each LF as CR LF, for captures and archives with LF line ends;\n"
    "                      \"~\" and LF outside GB text, HZ's line continuation, join their lines\n"
    "  --copy              print each line as Copy gives it: HZ delimiters left out, \"~~\" outside\n"
    "                      GB text as \"~\", trailing blanks removed\n"
    "  --hz-on             decode in the mode HZ on: the delimiters are shown as received\n"
    "                      (default: Off HZ, the mode at start, which shows their display form)\n"
    "  --delimiters EIGHT  the eight delimiter bytes: SystemFront, SystemEnd, DisplayFront,\n"
    "                      DisplayEnd, two each (default \"~{~}\" and four blanks)\n"
    "  --help              show this help\n"
    "\n"
    "Without --json the screen is printed as UTF-8 text, GB2312 characters converted; the screen's\n"
    "trailing empty lines are left out, and on a terminal inverse-video spans are shown in reverse video.\n"
    "With --emulation ansi the screen is printed as UTF-8 text, one line a row, each row's trailing\n"
    "blanks and the screen's trailing empty rows left out, with no colours or attributes; --history\n"
    "works as above (the alternate screen keeps none); --json, --newline, --copy, --hz-on and\n"
    "--delimiters belong to the tavlin emulation and are refused.\n"
    "Exit status: 0 done, 1 the input could not be read, 2 bad usage.\n";

// Returns the exit status for bad usage, so main can print the message, the usage text and leave
// in a single return statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "tavlin-replay: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Hands each read of fd to receive; false (said on standard error) when a read fails.
template <typename TReceive>
bool ReadChunks(int fd, const char* name, TReceive receive) {
  // The view given to receive points into this buffer, which the next read overwrites, so a
  // receiver must use or copy the bytes before it returns.
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // Zero bytes means the end of the input. A read may stop at any byte, even inside a character
    // or an escape, so receivers have to keep their state from one piece to the next.
    if (got == 0) return true;
    if (got < 0) {
      // A signal interrupted the read before it delivered anything, so trying again loses no
      // bytes.
      if (errno == EINTR) continue;
      std::fprintf(stderr, "tavlin-replay: %s: %s\n", name, std::strerror(errno));
      return false;
    }
    receive(std::string_view(buffer, static_cast<size_t>(got)));
  }
}

int WriteOut(const std::string& out) {
  // The flush is part of the test because fwrite may only fill stdio's buffer; a full disk could
  // otherwise go unnoticed and the exit status would still be 0.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tavlin-replay: standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavlin;
  bool json = false;
  bool keepHistory = false;
  bool newline = false;
  TReportOptions options;
  const char* path = nullptr;
  bool optionsEnded = false;
  bool ansi = false;
  const char* sizeArg = nullptr;
  const char* encodingArg = nullptr;
  const char* tavlinOnly = nullptr;  // the first option given that only the tavlin emulation has
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help acts as soon as the loop reaches it: a usage error earlier on the line is reported
    // instead, and nothing after it is looked at.
    if (!optionsEnded && arg == "--help") {
      std::fputs(kUsage, stdout);
      std::printf("Sample captures to replay: %s\n", (DataDirectory() / SamplesFolderName).c_str());
      return 0;
    } else if (!optionsEnded && arg == "--emulation") {
      if (i + 1 >= argc) return UsageError("--emulation needs tavlin or ansi");
      // The value is whatever argument comes next, even one that starts with "-", and the
      // increment keeps the loop from reading it again as an option.
      const std::string_view emulation = argv[++i];
      if (emulation != "tavlin" && emulation != "ansi")
        return UsageError("unknown emulation \"" + std::string(emulation) + "\" (tavlin or ansi)");
      ansi = emulation == "ansi";
    } else if (!optionsEnded && arg == "--size") {
      if (i + 1 >= argc) return UsageError("--size needs COLSxROWS, as 80x24");
      // Only remembered here. Whether a size is allowed depends on the emulation, which a later
      // argument may still change, so it is parsed and checked after the loop.
      sizeArg = argv[++i];
    } else if (!optionsEnded && arg == "--encoding") {
      if (i + 1 >= argc)
        return UsageError("--encoding needs a name: gb2312, gbk, gb18030, big5, utf-8 or hz");
      encodingArg = argv[++i];
    } else if (!optionsEnded && arg == "--json") {
      json = true;
      // The first such option keeps its place, so with "--json --copy --emulation ansi" the
      // refusal names --json.
      tavlinOnly = tavlinOnly ? tavlinOnly : "--json";
    } else if (!optionsEnded && arg == "--history") {
      keepHistory = true;
    } else if (!optionsEnded && arg == "--newline") {
      newline = true;
      tavlinOnly = tavlinOnly ? tavlinOnly : "--newline";
    } else if (!optionsEnded && arg == "--copy") {
      options.AsCopied = true;
      tavlinOnly = tavlinOnly ? tavlinOnly : "--copy";
    } else if (!optionsEnded && arg == "--hz-on") {
      options.HzOff = false;
      tavlinOnly = tavlinOnly ? tavlinOnly : "--hz-on";
    } else if (!optionsEnded && arg == "--delimiters") {
      tavlinOnly = tavlinOnly ? tavlinOnly : "--delimiters";
      if (i + 1 >= argc) return UsageError("--delimiters needs a string of 8 bytes");
      const std::string_view eight = argv[++i];
      if (eight.size() != 8)
        return UsageError("--delimiters needs exactly 8 bytes, got " + std::to_string(eight.size()));
      // The bytes keep their order: for "~{~}" and four blanks, entries 0 and 1 hold "~{", 2 and 3
      // hold "~}", and 4 to 7 hold the blanks.
      for (int k = 0; k < 8; ++k) options.Delimiters[k] = static_cast<Byte>(eight[static_cast<size_t>(k)]);
    } else if (!optionsEnded && arg == "--") {
      // From here on each argument is a file name, which is how a file whose name begins with "-"
      // can be replayed.
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + std::string(arg));
    } else if (path) {
      return UsageError("only one file can be replayed");
    } else {
      path = argv[i];
    }
  }

  THostEncoding encoding = THostEncoding::Gb2312;
  if (encodingArg) {
    const std::optional<THostEncoding> parsed = ParseHostEncoding(encodingArg);
    if (!parsed) return UsageError(UnknownHostEncodingMessage(encodingArg));
    encoding = *parsed;
  }
  TScreenSize size;
  // These checks wait until all arguments are read, so "--json --emulation ansi" and "--emulation
  // ansi --json" are refused alike.
  if (ansi) {
    if (tavlinOnly)
      return UsageError(std::string(tavlinOnly) + " is for the tavlin emulation only, not ansi");
    if (sizeArg) {
      const std::optional<TScreenSize> parsed = ParseScreenSize(sizeArg);
      if (!parsed)
        return UsageError("--size needs COLSxROWS, each 1 to 1000 (as 80x24), got \"" + std::string(sizeArg) +
                          "\"");
      size = *parsed;
    }
  } else {
    if (sizeArg)
      return UsageError("--size is for the ansi emulation only: the tavlin screen is 60 lines of 80");
    // Both accepted encodings lead to the same replay: below this check the tavlin path does not
    // use the encoding again.
    if (encoding != THostEncoding::Gb2312 && encoding != THostEncoding::Hz)
      return UsageError("the tavlin emulation shows GB2312 and HZ only; for " +
                        std::string(HostEncodingName(encoding)) + " use --emulation ansi");
  }

  const bool fromStdin = !path || std::string_view(path) == "-";
  const char* name = fromStdin ? "standard input" : path;
  const int fd = fromStdin ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "tavlin-replay: %s: %s\n", name, std::strerror(errno));
    return 1;
  }

  if (ansi) {
    TAnsiReplay replay(encoding, size, keepHistory);
    const bool readAll = ReadChunks(fd, name, [&](std::string_view bytes) { replay.Receive(bytes); });
    if (!fromStdin) close(fd);
    // A failed read ends the run before anything is printed, so a screen made from part of the
    // input is not mistaken for the result.
    if (!readAll) return 1;
    // Must come before Text, since it sends the decoder's last pending characters to the terminal.
    replay.Finish();
    return WriteOut(replay.Text());
  }

  // The replay starts as the program does: a fresh screen and every mode at its start value, but
  // for the delimiters the options name.
  TTermModes modes;
  // The modes and the report options must hold the same delimiters, as the interpreter is given
  // the modes while the report decodes lines with the options. Set them before any byte is
  // received.
  modes.HzDelimiters = options.Delimiters;
  TSilentBell bell;
  TScreenLines lines(bell, modes);
  TReplayWindow window;
  TEscapeInterpreter interpreter(lines, window, modes);
  // Every line that scrolls off, however many: the history has no limit here.
  THistoryLines history(keepHistory ? SIZE_MAX : 0);
  // The lines are given the address of history, so it has to live as long as they are fed; the
  // report reads it afterwards.
  if (keepHistory) lines.SetHistory(&history);
  // Lives outside the callback because a "~" can be the last byte of one read and its LF the first
  // byte of the next; the pair must still join the two lines.
  TLfLineEnds lfLineEnds;
  std::string widened;  // a read with each LF as CR LF, for --newline

  const bool readAll = ReadChunks(fd, name, [&](std::string_view bytes) {
    if (newline) {
      // Widen appends, so without this the bytes of earlier reads would be replayed again with
      // each new one.
      widened.clear();
      lfLineEnds.Widen(bytes, widened);
      // The view now points into widened, which must stay unchanged until ReceiveBytes is done
      // with it.
      bytes = widened;
    }
    interpreter.ReceiveBytes(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
  });
  if (!fromStdin) close(fd);
  if (!readAll) return 1;
  // A capture that ends in "~" still has that byte held back, and only Finish lets it out. The
  // buffer is emptied first because it still contains the last read, already replayed.
  if (newline) {
    widened.clear();
    lfLineEnds.Finish(widened);
    interpreter.ReceiveBytes(reinterpret_cast<const Byte*>(widened.data()), widened.size());
  }

  std::string out;
  if (json) {
    // This report writes line bytes as hex and needs no character conversion, so it has no failure
    // to check for, unlike the text report below.
    out = JsonReport(lines, modes, window, options, keepHistory ? &history : nullptr);
  } else {
    // Escape sequences go only to a terminal, so piped or redirected text stays plain. NO_COLOR
    // turns them off by being set at all, even to an empty value.
    options.InverseVideo = isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR");
    if (!TextReport(lines, options, out, keepHistory ? &history : nullptr)) {
      std::fputs("tavlin-replay: GB2312 conversion is not available (iconv)\n", stderr);
      return 1;
    }
  }
  return WriteOut(out);
}
