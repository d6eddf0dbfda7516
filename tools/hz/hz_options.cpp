/*
 * Turns the argument list into a THzOptions in one pass from left to right, and holds the help
 * text. An argument that is not an option joins Files in the order given, while a repeated
 * --errors or -o replaces the earlier value. Parsing stops at the first bad argument and leaves
 * options partly filled, so they mean nothing after a false return. --help and --version just set
 * a flag: the arguments after them are still checked, and acting on the flag is left to the
 * caller.
 */
#include "tools/hz/hz_options.h"

namespace tavlin::hz {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise private to its source file.
const char* const kHzHelp =
    "NAME\n"
    "    tavlin-hz - convert HZ (RFC 1843) Chinese text to UTF-8 and back\n"
    "\n"
    "SYNOPSIS\n"
    "    tavlin-hz [--decode | --encode] [--errors strict|replace] [-o FILE] [FILE ...]\n"
    "    tavlin-hz --help | --version\n"
    "\n"
    "DESCRIPTION\n"
    "    Converts each FILE in turn, or standard input when no FILE is given or FILE is \"-\",\n"
    "    and writes the result to standard output. Several FILEs go one after another into the\n"
    "    one output, each converted as a stream of its own: every file starts in ASCII mode.\n"
    "    The input is read and written in pieces, so a file of any size takes little memory.\n"
    "\n"
    "    HZ carries GB2312 text in 7-bit bytes, as old mail and news archives hold it. In ASCII\n"
    "    mode \"~~\" stands for \"~\", \"~\" before a newline is a line continuation that gives\n"
    "    nothing, and \"~{\" switches to GB mode; in GB mode each pair of bytes from 0x21 to 0x7E\n"
    "    is one GB2312 character, and \"~}\" switches back to ASCII. Any other byte after \"~\",\n"
    "    any byte above 0x7F, and in GB mode a pair that is no GB2312 character (a newline\n"
    "    among them) is an error. Decoding gives what Python's \"hz\" codec gives.\n"
    "\n"
    "OPTIONS\n"
    "    --decode\n"
    "        HZ to UTF-8. The default.\n"
    "    --encode\n"
    "        UTF-8 to HZ: ASCII as it is with \"~\" written \"~~\", and each run of Chinese\n"
    "        between \"~{\" and \"~}\", closed before the next ASCII character, so every line\n"
    "        ends in ASCII mode.\n"
    "    --errors strict\n"
    "        Stop at the first error and tell on standard error the file and the offset of\n"
    "        the bad byte, counted in bytes from 0. What came before it has been written. The\n"
    "        default.\n"
    "    --errors replace\n"
    "        Go on after errors. Decoding writes U+FFFD for each bad byte and stays in its\n"
    "        mode; encoding writes \"?\" for a character that GB2312 lacks and for each piece\n"
    "        of bad UTF-8.\n"
    "    -o FILE\n"
    "        Write to FILE instead of standard output. A FILE that is a regular file or does\n"
    "        not exist yet is replaced in one step once everything has been converted, and is\n"
    "        left as it was after an error; it may be one of the input files.\n"
    "    --help\n"
    "        Show this help and exit.\n"
    "    --version\n"
    "        Show the version and exit.\n"
    "\n"
    "EXIT STATUS\n"
    "    0  everything converted.\n"
    "    1  a conversion error under --errors strict, or a file that cannot be read or\n"
    "       written; a message on standard error names it. A FILE that cannot be read is\n"
    "       left out and the others are still converted.\n"
    "    2  a usage error.\n"
    "\n"
    "EXAMPLES\n"
    "    tavlin-hz alt.chinese.text.hz | less\n"
    "    tavlin-hz --errors replace -o posts.txt 1993/*.hz\n"
    "    tavlin-hz --encode -o letter.hz letter.txt\n";

bool ParseHzOptions(const std::vector<std::string>& args, THzOptions& options, std::string& error) {
  // Decoding is the default and has no field in THzOptions, so an explicit --decode is remembered
  // here for the conflict check after the loop.
  bool decode = false;
  bool optionsEnded = false;
  auto setErrors = [&](const std::string& word) {
    if (word == "strict")
      options.Errors = TErrorMode::Strict;
    else if (word == "replace")
      options.Errors = TErrorMode::Replace;
    else
      error = "--errors takes strict or replace, not \"" + word + "\"";
    // Success is judged by error alone, so error must be empty on entry: a leftover message would
    // make a valid word fail.
    return error.empty();
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as files. After "--" everything does: "-- -x.hz"
    // names the file "-x.hz", and a second "--" is a file too.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options.Files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--decode") {
      decode = true;
    } else if (arg == "--encode") {
      options.Encode = true;
    } else if (arg == "--errors") {
      if (i + 1 == args.size()) {
        error = "--errors needs strict or replace";
        return false;
      }
      if (!setErrors(args[++i])) return false;
    } else if (arg.starts_with("--errors=")) {
      // 9 is the length of "--errors=". With nothing after it the word is empty and setErrors
      // refuses it.
      if (!setErrors(arg.substr(9))) return false;
    } else if (arg == "-o") {
      // The next argument is taken even if it begins with a dash. An empty name is refused because
      // an empty Output means standard output.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        error = "-o needs a file name";
        return false;
      }
      options.Output = args[++i];
    } else if (arg.starts_with("-o")) {
      // The name may be joined on: "-oletter.hz" gives "letter.hz". The exact "-o" has to be
      // tested first, or it would end here with an empty name.
      options.Output = arg.substr(2);
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (decode && options.Encode) {
    error = "--decode and --encode exclude each other";
    return false;
  }
  return true;
}

}  // namespace tavlin::hz
