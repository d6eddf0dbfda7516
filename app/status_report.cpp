/*
 * Turns the port's condition, the input mode and the terminal into short texts and passes each
 * through Show, which remembers the last text per field and drops repeats. Refresh takes one
 * snapshot of the port, so its fields and the failed-open warning agree. Characters not sent add
 * to a running total that Refresh leaves alone.
 */
#include "app/status_report.h"

#include "comm/port_status.h"

namespace tavlin {

std::string InputModeText(bool hzOff, bool autoHz) {
  // Off wins: autoHz counts only while hzOff is false.
  if (hzOff) return "Off HZ";
  return autoHz ? "Auto HZ" : "HZ on";
}

std::string TerminalText(const TPortTerminal& terminal) {
  std::string text;
  switch (terminal.Encoding) {
    case THostEncoding::Gb2312: text = "GB2312"; break;
    case THostEncoding::Gbk: text = "GBK"; break;
    case THostEncoding::Gb18030: text = "GB18030"; break;
    case THostEncoding::Big5: text = "Big5"; break;
    case THostEncoding::Utf8: text = "UTF-8"; break;
    case THostEncoding::Hz: text = "HZ"; break;
  }
  text += terminal.Emulation == TEmulation::Ansi ? ", ANSI " : ", Tavlin ";
  return text + std::to_string(terminal.Size.Cols) + "x" + std::to_string(terminal.Size.Rows);
}

std::string NotSentText(std::size_t count) {
  if (count == 0) return {};
  return std::to_string(count) + (count == 1 ? " character not sent" : " characters not sent");
}

void TStatusReport::CountNotSent(std::size_t n) {
  if (n == 0) return;
  // The sum is shown, not n: 1 and then 2 give "3 characters not sent".
  NotSent += n;
  Show(TStatusField::NotSent, NotSentText(NotSent));
}

void TStatusReport::Show(TStatusField field, std::string text) {
  const auto i = static_cast<std::size_t>(field);
  // Known lets a field's first text through even when it is empty, as Shown starts out.
  if (Known[i] && Shown[i] == text) return;
  Known[i] = true;
  Shown[i] = std::move(text);
  if (Line) Line->SetField(field, Shown[i]);
}

void TStatusReport::Refresh(const ICommDriver& comm, std::string_view portName, bool hzOff, bool autoHz,
                            const TPortTerminal& terminal) {
  const TPortCondition port = comm.PortCondition(portName);
  Show(TStatusField::Port, PortText(portName, port));
  Show(TStatusField::Line, LineText(port));
  Show(TStatusField::PortState, PortStateText(port));
  Show(TStatusField::LostBytes, LostBytesText(port));
  Show(TStatusField::InputMode, InputModeText(hzOff, autoHz));
  Show(TStatusField::Terminal, TerminalText(terminal));
  if (port.State == TPortState::OpenFailed) {
    // The key, such as "Com2#3", stays the same while polls see one failed attempt, so only
    // another attempt or port warns again.
    std::string attempt = std::string(portName) + "#" + std::to_string(port.OpenAttempts);
    if (attempt != LastWarned && Warn) Warn(PortText(portName, port) + ": " + PortStateText(port));
    LastWarned = std::move(attempt);
  }
}

}  // namespace tavlin
