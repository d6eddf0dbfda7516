#pragma once
// History ... (command 116) as a piece the window holds: the lines that scrolled off and the screen,
// as text in a window of their own, kept up to date as lines arrive, and saved as UTF-8 when that
// window asks. Today's terminal's lines are decoded as the window shows them in HZ on; the ANSI
// emulation's are their characters, colours dropped (its alternate screen keeps no history). A
// switch of the port's terminal keeps both: today's lines first, then the ANSI emulation's.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/session.h"
#include "core/term_modes.h"
#include "platform/clock.h"
#include "platform/dialog_host.h"
#include "platform/history_view.h"
#include "platform/message_box.h"
#include "platform/text/display_text.h"

namespace tavlin {

class THistoryFeature final : public IHistoryClient {
 public:
  using TMakeView = std::function<std::unique_ptr<IHistoryView>(IHistoryClient&)>;
  // makeView null: the command does nothing; dialogs null: the text is not saved.
  THistoryFeature(TSession& session, const TTermModes& modes, IClock& clock, IMessageBox& box,
                  IDialogHost* dialogs, TMakeView makeView)
      : Session(session),
        Modes(modes),
        Clock(clock),
        Box(box),
        Dialogs(dialogs),
        MakeView(std::move(makeView)) {}

  // The command: the window made the first time, then shown and brought up to date.
  void Command();
  // "Save as UTF-8 ...": a file asked for and the text written to it, replaced whole or not at all.
  void SaveHistoryAs() override;
  // What the window shows, as it is saved: the lines that scrolled off, then the screen's lines,
  // each ended by "\n", trailing empty lines left out.
  std::string Text() const;

  // The poll's share: bytes came, and the window's text brought up to date when the port drains,
  // and at most every quarter second while bytes keep coming.
  void Received() {
    if (View) Stale = true;
  }
  void Sync(bool drained);
  // The terminal window goes: its history window with it.
  void Close() { View.reset(); }

 private:
  std::string LineUtf8(const Byte* text, THzLineState state) const;
  std::string KeptLineUtf8(std::size_t index) const;
  std::string ScreenLineUtf8(int row) const;
  std::size_t Count() const { return Session.History().Count() + Session.CellHistory().Count(); }
  uint64_t KeptTotal() const { return Session.History().Kept() + Session.CellHistory().Kept(); }

  TSession& Session;
  const TTermModes& Modes;
  IClock& Clock;
  IMessageBox& Box;
  IDialogHost* Dialogs;
  TMakeView MakeView;
  TDisplayText DisplayText;
  std::unique_ptr<IHistoryView> View;
  uint64_t ViewKept = 0;      // KeptTotal() when the view last heard
  std::size_t ViewLines = 0;  // history lines the view holds
  bool Stale = false;
  std::chrono::steady_clock::time_point Synced{};
  std::string SavePath;
};

}  // namespace tavlin
