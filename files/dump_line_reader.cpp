#include "files/dump_line_reader.h"

namespace tavlin {

int TDumpLineReader::Get() {
  const int c = std::getc(File);
  if (c != EOF) ++Consumed_;
  return c;
}

void TDumpLineReader::Unget(int c) {
  std::ungetc(c, File);
  --Consumed_;
}

bool TDumpLineReader::NextLine(std::string& line) {
  line.clear();
  if (Ended) return false;
  // At the end when nothing follows or Ctrl-Z does: no further line, not even an empty one.
  const int first = Get();
  if (first == EOF || first == CtrlZ) {
    Ended = true;
    return false;
  }
  Unget(first);
  for (;;) {
    const int c = Get();
    if (c == EOF || c == CtrlZ) {
      Ended = true;
      return true;
    }
    if (c == '\r') {
      const int next = Get();
      if (next != '\n' && next != EOF) Unget(next);
      return true;
    }
    if (c == '\n') return true;
    if (line.size() < DumpLineChars) line.push_back(static_cast<char>(c));
  }
}

}  // namespace tavlin
