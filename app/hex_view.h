#pragma once
// He&x View (command 137): the bytes the line received, in hex with their offsets and the time
// each line began, as minicom -H and tio -x show them, in a window like the history's (find, copy,
// "Save as UTF-8 ..."). It records from the moment it is first opened, at most MaxLines lines
// (1 MiB of bytes), the oldest dropped first; a file transfer's bytes are not among them.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/byte_log.h"
#include "core/bytes.h"
#include "platform/dialog_host.h"
#include "platform/history_view.h"
#include "platform/message_box.h"

namespace tavlin {

inline constexpr int CM_HEXVIEW = 137;

using TMakeHexView = std::function<std::unique_ptr<IHistoryView>(IHistoryClient&)>;

class THexView final : public IHistoryClient {
 public:
  static constexpr std::size_t MaxLines = 65536;

  // make null: the command does nothing; dialogs null: nothing is saved.
  THexView(TMakeHexView make, IDialogHost* dialogs, IMessageBox& box)
      : Make(std::move(make)), Dialogs(dialogs), Box(box) {}

  void Command();
  bool Recording() const { return View != nullptr; }
  // The poll's share: the bytes read, and the line quiet (the view brought up to date).
  void Received(const Byte* bytes, std::size_t count);
  void Drained();
  // The lines as the view holds them, each ended by "\n".
  std::string Text() const;
  void SaveHistoryAs() override;

 private:
  void Sync();
  TMakeHexView Make;
  IDialogHost* Dialogs;
  IMessageBox& Box;
  std::unique_ptr<IHistoryView> View;
  THexLog Log{MaxLines};
  uint64_t Shown = 0;         // Log.Closed() when the view last heard
  std::size_t ViewLines = 0;  // lines the view holds
  std::string SavePath;
};

}  // namespace tavlin
