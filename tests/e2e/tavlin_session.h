#pragma once
// One run of Tavlin as a user has it: a private X server, tavlin-hostsim as modem and host behind a
// line monitor, and the real tavlin in its own working folder, driven by keyboard and mouse.
//
// Everything a test makes lives in build/e2e-artifacts/<test>/: kept, with the screenshots as PNG,
// when the test fails (the path is printed), removed when it passes unless TAVLIN_E2E_KEEP=1.
// What the screen holds comes from the host's bytes as the line monitor saw them, replayed through
// tavlin-replay; the pictures are checked against it cell by cell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/line_tap.h"
#include "tests/support/processes.h"
#include "tests/support/screen_model.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {

// Waits are for a condition with a deadline; the deadline is generous because the suites also run
// under the sanitizers and in parallel, while a healthy run meets each condition in well under a second.
constexpr std::chrono::milliseconds Patience = 20s;

class TTavlinSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs when the working folder exists, before tavlin starts: a test may set TerminalProgram here.
  virtual void BeforeTerminal() {}
  std::string TerminalProgram;            // default: build/bin/tavlin
  std::vector<std::string> TerminalArgs;  // more options for tavlin, after --device

  // --- driving ---
  // Focuses the main window: with no window manager nobody else gives it back after a dialog.
  void FocusMain();
  // Opens a pop-up of the menu bar with its Alt key, goes `rights` pop-ups to the right, and chooses
  // the item by its access key.
  void ChooseMenu(const std::string& altKey, const std::string& itemKey, int rights = 0);
  // A dialog or message box by its caption, waited for, with the keyboard focus.
  unsigned long WaitDialog(const std::string& caption);
  void WaitDialogGone(const std::string& caption);
  // Communication > Dial ..., the number typed over the one shown, OK with Enter; waits until the host
  // has the dial and has sent its greeting.
  void Dial(const std::string& number);
  // Right button in the middle of the terminal's view.
  void RightClick();
  // Help > item, the menu opened with the mouse at the right end of the menu bar.
  void ChooseHelp(const std::string& itemKey);

  // --- observing ---
  std::string HostRecord() const;  // every byte the host received, from its --record file
  // Waits until the host's record holds `size` bytes at least.
  bool WaitRecordSize(size_t size, std::chrono::milliseconds limit = Patience);
  // Waits until the record ends in `tail`.
  bool WaitRecordEndsWith(const std::string& tail, std::chrono::milliseconds limit = Patience);
  // Waits until the host has sent nothing for a while.
  void WaitHostQuiet(std::chrono::milliseconds quiet = 300ms);
  TScreenModel Model(const TReplayOptions& options = {});
  TImage Shot(const std::string& label);
  // Takes screenshots until check, given the screen model and the picture, finds no problem; fails the
  // test with the last problems at the deadline. The picture that passed is returned.
  using TCheck = std::function<std::vector<std::string>(const TScreenModel&, const TImage&)>;
  TImage WaitPicture(const std::string& label, const TReplayOptions& options, const TCheck& check,
                     std::chrono::milliseconds limit = Patience);

  const std::string& Dir() const { return WorkDir; }
  TChild& Terminal() { return Tavlin->Process(); }

  TDesktop Desktop;
  TLineTap Tap;
  TChild Host;
  std::unique_ptr<TTavlinRun> Tavlin;
  unsigned long Main = 0;
  TCellGeometry Cells;
  int MainWidth = 0;

 private:
  void KeepArtifacts();
  std::string WorkDir;
  int ShotNumber = 0;
};

// The value of key in section of a settings file's text; "(none)" when it is not there.
std::string IniValue(const std::string& ini, const std::string& section, const std::string& key);

// Problems of a picture of the screen, cell by cell: every GB2312 pair holds a glyph, the same
// character the same glyph and different characters different ones, ASCII holds ink, blank cells none.
// The cursor cell (the caret blinks there) is left out. minPairs: how many pairs must be in view.
std::vector<std::string> GlyphProblems(const TScreenModel& model, const TImage& shot, const TCellGeometry& g,
                                       int minPairs);
// The caret in the picture: "underline" (the two pixel rows below the cursor cell, Off HZ), "bar" (the
// left two pixel columns of the cursor cell, the HZ modes) or "none" (blinked off, or neither).
std::string CaretShape(const TScreenModel& model, const TImage& shot, const TCellGeometry& g);

// Problems of a redraw from `before` to `after`: the cells whose drawn byte (or inversion) is the same
// in both models look the same, and every cell whose byte changed looks different.
std::vector<std::string> RedrawProblems(const TScreenModel& beforeModel, const TImage& beforeShot,
                                        const TScreenModel& afterModel, const TImage& afterShot,
                                        const TCellGeometry& g);

}  // namespace tavlin::testing
