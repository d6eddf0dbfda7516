/*
 * Builds a chain for one test, from an X display through a simulated host and a line tap to the
 * terminal, then drives the terminal by keys and clicks. SetUp must keep that order: the host
 * prints the device the tap opens, and the tap supplies the device the terminal opens. It ends by
 * measuring where the character cells lie in the window. Checks join two paths: the bytes the tap
 * saw from the host are replayed into a screen model, the window is photographed, and the two are
 * compared cell by cell.
 */
#include "tests/e2e/tavlin_session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace tavlin::testing {

namespace {

// Takes a zero-based row and prints it counted from 1, as the model counts its cursor row; columns
// stay zero-based. Row 4, column 10 gives "row 5 col 10".
std::string CellName(int row, int col) {
  return "row " + std::to_string(row + 1) + " col " + std::to_string(col);
}

}  // namespace

void TTavlinSession::SetUp() {
  const fs::path bin = BinDir();
  for (const char* program : {"tavlin", "tavlin-hostsim", "tavlin-replay"})
    ASSERT_EQ(::access((bin / program).c_str(), X_OK), 0) << (bin / program) << " is not built";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  WorkDir =
      (bin.parent_path() / "e2e-artifacts" / (std::string(info->test_suite_name()) + "." + info->name()))
          .string();
  // Both calls share ec and the second sets it anew, so the assertion judges whether the folder
  // could be made, not whether the old one was removed.
  std::error_code ec;
  fs::remove_all(WorkDir, ec);
  fs::create_directories(WorkDir, ec);
  ASSERT_FALSE(ec) << "cannot make " << WorkDir << ": " << ec.message();

  ASSERT_TRUE(Desktop.Start(WorkDir)) << Desktop.Error();

  ASSERT_TRUE(Host.Start({(bin / "tavlin-hostsim").string(), "--record", WorkDir + "/host-record.bin"},
                         {.Stdout = WorkDir + "/hostsim.out", .Stderr = WorkDir + "/hostsim.err"}))
      << Host.Error();
  std::string device;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The file is read whole at each poll. The newline shows that the name is complete, so a
        // half-written first line is not taken for a device.
        const std::string out = ReadFile(WorkDir + "/hostsim.out");
        if (out.find('\n') == std::string::npos) return false;
        device = out.substr(0, out.find('\n'));
        return true;
      },
      Patience))
      << "tavlin-hostsim named no device: " << ReadFile(WorkDir + "/hostsim.err");
  ASSERT_TRUE(Tap.Start(device)) << Tap.Error();

  // The default is set before the hook runs so that the hook can replace it. A fatal failure
  // inside the hook returns from the hook alone; the wrapper around the call makes SetUp stop too.
  // TerminalArgs is read just below, so later changes have no effect on this run.
  TerminalProgram = (bin / "tavlin").string();
  ASSERT_NO_FATAL_FAILURE(BeforeTerminal());
  Tavlin = std::make_unique<TTavlinRun>(Desktop, WorkDir, Tap.TerminalDevice(),
                                        TTavlinOptions{.Program = TerminalProgram,
                                                       .Args = TerminalArgs,
                                                       .Stdout = WorkDir + "/tavlin.out",
                                                       .Stderr = WorkDir + "/tavlin.err"});
  ASSERT_TRUE(Terminal().Started()) << Terminal().Error();
  auto main = Tavlin->WaitMainWindow(Patience);
  ASSERT_TRUE(main) << "no window \"" << MainWindowName << "\"; tavlin "
                    << (Terminal().Running() ? "runs" : "ended") << ": " << ReadFile(WorkDir + "/tavlin.err");
  Main = *main;

  // The set-up step initialises the modem; the modem's answer is on the screen.
  ASSERT_TRUE(WaitRecordEndsWith("ATZ\r")) << "the host never saw the modem initial sequence";
  // The host's record proves that the command arrived, the tap that the answer came back. The
  // quiet wait then lets the rest of the output pass before the window is measured.
  ASSERT_TRUE(WaitUntil([&] { return Tap.FromHost().find("OK\r\n") != std::string::npos; }, Patience));
  WaitHostQuiet();
  // The view's place in the window, from a picture whose middle is blank.
  std::string why;
  TImage first;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Each try takes a new number, so a slow start leaves 01-start, 02-start and so on. When
        // time runs out, why holds the reason given by the last try.
        first = Shot("start");
        return MeasureView(first, 30, Cells, why);
      },
      Patience))
      << why;
  // ChooseHelp counts back from this width and RightClick uses Cells, so both rely on the window
  // keeping the size it had in this picture.
  MainWidth = first.Width;
}

void TTavlinSession::TearDown() {
  // GoogleTest calls TearDown also after a fatal failure in SetUp, so the parts below may not have
  // been started, and Tavlin may still be null, which reset accepts.
  const bool failed = HasFailure();
  // TAVLIN_E2E_KEEP=1 keeps a passing run's folder too, to look at its pictures.
  const char* keepEnv = std::getenv("TAVLIN_E2E_KEEP");
  const bool keep = failed || (keepEnv && std::string(keepEnv) == "1");
  // This has to come before the stops: it photographs the desktop and asks the tap for its bytes.
  if (keep) KeepArtifacts();
  // The terminal goes first and the display last, so that each part outlives the ones that use it.
  Tavlin.reset();
  Tap.Stop();
  Host.Stop();
  Desktop.Stop();
  if (failed) {
    std::cerr << "Screenshots and logs of this run are in " << WorkDir << "\n";
  } else if (!keep) {
    // An error while removing the folder is dropped and does not fail a test that has passed. A
    // passing run kept by the environment variable takes neither branch: its folder stays and
    // nothing is printed.
    std::error_code ec;
    fs::remove_all(WorkDir, ec);
  }
}

void TTavlinSession::KeepArtifacts() {
  // SetUp can end before WorkDir is set. Going on would then write to paths such as
  // "/line-from-host.bin" in the root directory.
  if (Desktop.Display().empty()) return;
  Desktop.ShotRoot(WorkDir + "/zz-desktop-at-end.ppm");
  WriteFile(WorkDir + "/line-from-host.bin", Tap.FromHost());
  WriteFile(WorkDir + "/line-to-host.bin", Tap.ToHost());
  std::error_code ec;
  // The loop adds and removes files in the folder it walks. Whether the iterator meets the new
  // ones is unspecified, but they end in .png and the filter passes over them.
  for (const auto& entry : fs::directory_iterator(WorkDir, ec)) {
    if (entry.path().extension() != ".ppm") continue;
    fs::path png = entry.path();
    png.replace_extension(".png");
    // The .ppm is deleted after convert has reported success, so a failed conversion, or a machine
    // without convert, still leaves the picture.
    if (RunProgram({"convert", entry.path().string(), png.string()}).Code == 0) fs::remove(entry.path(), ec);
  }
}

void TTavlinSession::FocusMain() { ASSERT_TRUE(Desktop.Focus(Main)) << Desktop.Error(); }

// A pop-up is recognised as a visible window that was not there before the Alt key. The list must
// therefore be taken before the key is sent, and no other window may open meanwhile.
void TTavlinSession::ChooseMenu(const std::string& altKey, const std::string& itemKey, int rights) {
  FocusMain();
  const auto before = Desktop.VisibleWindows();
  // Gives the first window that is neither in the old list nor the one passed as other, or 0 if
  // there is none. With windows 1 and 2 before and 1, 2, 7 now, it gives 7. After Right, with 7 as
  // other, it gives 0 while 7 is still the newest and 9 once window 9 shows.
  auto popupOf = [&](const std::vector<TWindowInfo>& now, unsigned long other) -> unsigned long {
    for (const TWindowInfo& w : now) {
      bool old = w.Id == other;
      for (const TWindowInfo& b : before) old = old || b.Id == w.Id;
      if (!old) return w.Id;
    }
    return 0;
  };
  unsigned long popup = 0;
  ASSERT_TRUE(Desktop.Key(altKey)) << Desktop.Error();
  ASSERT_TRUE(WaitUntil([&] { return (popup = popupOf(Desktop.VisibleWindows(), 0)) != 0; }, Patience))
      << "no menu opened on " << altKey;
  for (int i = 0; i < rights; ++i) {
    // The pop-up being left may stay visible for a moment. Excluding it keeps the wait from ending
    // on the old menu and sending the next key too early.
    const unsigned long previous = popup;
    ASSERT_TRUE(Desktop.Key("Right")) << Desktop.Error();
    ASSERT_TRUE(
        WaitUntil([&] { return (popup = popupOf(Desktop.VisibleWindows(), previous)) != 0; }, Patience))
        << "the menu to the right did not open";
  }
  ASSERT_TRUE(Desktop.Key(itemKey)) << Desktop.Error();
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Just the last pop-up is watched, so a dialog that the item has already opened does not
        // disturb the wait.
        for (const TWindowInfo& w : Desktop.VisibleWindows())
          if (w.Id == popup) return false;
        return true;
      },
      Patience))
      << "the menu stayed open after " << itemKey;
}

// Reports with EXPECT because a function that returns a value cannot use ASSERT. It gives 0 when
// the window did not appear, so callers must test the result before they type. A window without
// the focus fails the test, but its id is still returned.
unsigned long TTavlinSession::WaitDialog(const std::string& caption) {
  auto id = Desktop.WaitWindow(caption, Patience);
  EXPECT_TRUE(id) << "no window \"" << caption << "\" appeared";
  if (id) {
    EXPECT_TRUE(Desktop.WaitFocus(*id, Patience)) << "the window \"" << caption << "\" never took the focus";
  }
  return id.value_or(0);
}

void TTavlinSession::WaitDialogGone(const std::string& caption) {
  EXPECT_TRUE(Desktop.WaitWindowGone(caption, Patience)) << "the window \"" << caption << "\" stayed";
}

void TTavlinSession::Dial(const std::string& number) {
  // Taken before the menu opens, so that the dialled bytes count as growth. One byte more is
  // enough to show that dialling began; the tap then has to show the modem's answer.
  const size_t before = HostRecord().size();
  ASSERT_NO_FATAL_FAILURE(ChooseMenu("alt+c", "d"));
  const unsigned long dialog = WaitDialog("Dial");
  ASSERT_NE(dialog, 0u);
  // The phone number has the focus, all of it selected: typing replaces it.
  ASSERT_TRUE(Desktop.Type(number)) << Desktop.Error();
  ASSERT_TRUE(Desktop.Key("Return")) << Desktop.Error();
  WaitDialogGone("Dial");
  ASSERT_TRUE(WaitRecordSize(before + 1)) << "nothing was dialled";
  ASSERT_TRUE(WaitUntil([&] { return Tap.FromHost().find("CONNECT") != std::string::npos; }, Patience))
      << "the modem did not connect; the host got " << HostRecord();
  // The greeting follows CONNECT, and its length is not known here, so silence marks its end.
  WaitHostQuiet();
}

void TTavlinSession::RightClick() {
  // The point is in the middle across the columns and at the top edge of the third row from the
  // bottom: with 24 rows that is row index 21. Button 3 is the right one in X.
  const int x = Cells.Left + Cells.CharWidth * ScreenCols / 2;
  const int y = Cells.Top + Cells.CharHeight * (Cells.Rows - 3);
  ASSERT_TRUE(Desktop.Click(Main, x, y, 3)) << Desktop.Error();
}

void TTavlinSession::ChooseHelp(const std::string& itemKey) {
  FocusMain();
  const auto before = Desktop.VisibleWindows();
  // The menu bar is the band above the view; "Help" is the last word at its right end.
  ASSERT_TRUE(Desktop.Click(Main, MainWidth - 16, Cells.Top / 2, 1)) << Desktop.Error();
  // A larger number of windows is taken as the open menu. Unlike ChooseMenu, this function does
  // not wait for the menu to close, so the caller has to wait for what the item brings up.
  ASSERT_TRUE(WaitUntil([&] { return Desktop.VisibleWindows().size() > before.size(); }, Patience))
      << "no menu opened on a click on Help";
  ASSERT_TRUE(Desktop.Key(itemKey)) << Desktop.Error();
}

std::string TTavlinSession::HostRecord() const { return ReadFile(WorkDir + "/host-record.bin"); }

bool TTavlinSession::WaitRecordSize(size_t size, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return HostRecord().size() >= size; }, limit);
}

// The record is looked at once per poll, so the tail must be the last thing sent for a while.
// Bytes that follow it before the next poll would hide it.
bool TTavlinSession::WaitRecordEndsWith(const std::string& tail, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return HostRecord().ends_with(tail); }, limit);
}

// The silence is counted from the call or from the last growth seen, whichever is later. With 300
// ms asked for and bytes at 0 and 200 ms, it returns at about 500 ms. A host that keeps sending
// makes it return after Patience without failing the test.
void TTavlinSession::WaitHostQuiet(std::chrono::milliseconds quiet) {
  size_t last = Tap.FromHostSize();
  auto since = TClock::now();
  WaitUntil(
      [&] {
        const size_t now = Tap.FromHostSize();
        if (now != last) {
          last = now;
          since = TClock::now();
        }
        return TClock::now() - since >= quiet;
      },
      Patience, 20ms);
}

// Replays the whole line from the start of the run at each call, so the model depends on the bytes
// and the options, not on earlier calls. A failed replay fails the test but still returns the
// model as it stands.
TScreenModel TTavlinSession::Model(const TReplayOptions& options) {
  TScreenModel model;
  std::string error;
  EXPECT_TRUE(Replay(BinDir() / "tavlin-replay", WorkDir + "/line-from-host.bin", Tap.FromHost(), options,
                     model, error))
      << error;
  return model;
}

TImage TTavlinSession::Shot(const std::string& label) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", ++ShotNumber);
  return Desktop.Shot(Main, WorkDir + "/" + number + "-" + label + ".ppm");
}

TImage TTavlinSession::WaitPicture(const std::string& label, const TReplayOptions& options,
                                   const TCheck& check, std::chrono::milliseconds limit) {
  std::vector<std::string> problems;
  TImage shot;
  const auto deadline = TClock::now() + limit;
  // The loop is left from inside, after a check, so even a limit of zero gets one full attempt.
  for (int attempt = 0;; ++attempt) {
    // Model and picture are taken one after the other. Waiting for silence first makes it likely
    // that both describe the same screen; bytes that slip in between cause a mismatch that the
    // next attempt can clear.
    WaitHostQuiet(150ms);
    const TScreenModel model = Model(options);
    // The first picture, and the latest of the retries, are kept.
    shot = attempt ? Desktop.Shot(Main, WorkDir + "/" + label + "-latest.ppm") : Shot(label);
    // An empty picture becomes a problem of its own and is not handed to check, which could
    // otherwise read pixels that do not exist.
    problems =
        shot.Empty() ? std::vector<std::string>{"no screenshot: " + Desktop.Error()} : check(model, shot);
    if (problems.empty()) return shot;
    if (TClock::now() >= deadline) break;
    std::this_thread::sleep_for(100ms);
  }
  std::ostringstream s;
  s << "the picture \"" << label << "\" never matched the screen; the last problems:";
  // The report stops at twelve: fifteen problems give twelve lines and "... and 3 more". The
  // failure is not fatal, so the caller goes on with the last picture.
  for (size_t i = 0; i < problems.size() && i < 12; ++i) s << "\n  " << problems[i];
  if (problems.size() > 12) s << "\n  ... and " << problems.size() - 12 << " more";
  ADD_FAILURE() << s.str();
  return shot;
}

// The first match wins, and names are compared exactly, case included. For key "Port" the line
// "Port=Com1" gives "Com1", while "Ports=2" and "Port =Com1" do not match. A key with nothing
// after the equals sign gives an empty string, which differs from "(none)".
std::string IniValue(const std::string& ini, const std::string& section, const std::string& key) {
  std::istringstream lines(ini);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
    } else if (current == section && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "(none)";
}

std::vector<std::string> GlyphProblems(const TScreenModel& model, const TImage& shot, const TCellGeometry& g,
                                       int minPairs) {
  std::vector<std::string> problems;
  if (model.CursorRow > g.Rows) return {"the cursor is below the first view; the view has scrolled"};
  const int cursorRow = model.CursorRow - 1, cursorCol = model.CursorCol;
  // The caret: a bar in the cursor cell, or an underline in the two pixel rows below it.
  auto isCursor = [&](int r, int c, int cells) {
    // The test covers two rows because an underline caret lies in the top pixels of the row below.
    // For a pair it covers both halves: cursor column 11 hits a pair at column 10, since 11 lies
    // in 10 to 11.
    return (r == cursorRow || r == cursorRow + 1) && cursorCol >= c && cursorCol < c + cells;
  };
  // Full-width punctuation such as "，" is a few pixels; tofu boxes are caught below, not here.
  const int minInk = 3;
  // Inversion is part of the key because the same character has other pixels when inverted, and
  // that is no drawing error.
  std::map<std::pair<std::string, bool>, std::set<std::string>> picturesOf;  // (code, inverted) -> pictures
  int pairs = 0;
  for (int r = 0; r < g.Rows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      const bool inverted = model.Inverted(r, c);
      if (model.PairAt(r, c)) {
        if (!isCursor(r, c, 2)) {
          ++pairs;
          const int ink = Ink(shot, g, r, c, 2, inverted);
          if (ink < minInk)
            problems.push_back("GB2312 pair at " + CellName(r, c) + " holds " + std::to_string(ink) +
                               " pixels of ink, fewer than " + std::to_string(minInk));
          const std::string code =
              model.Lines[static_cast<size_t>(r)].Display.substr(static_cast<size_t>(c), 2);
          picturesOf[{code, inverted}].insert(CellPixels(shot, g, r, c, 2));
        }
        // The second half is stepped over even when the pair was left out for the caret; otherwise
        // its byte would be judged as a character of its own.
        ++c;
        continue;
      }
      if (isCursor(r, c, 1)) continue;
      const unsigned char b = model.DisplayByte(r, c);
      const int ink = Ink(shot, g, r, c, 1, inverted);
      // Bytes from 128 up that are not part of a pair fall through both conditions and are not
      // judged.
      if ((b <= 32 || b == 127) && ink != 0)
        problems.push_back("blank cell at " + CellName(r, c) + " holds " + std::to_string(ink) +
                           " pixels of ink");
      else if (b > 32 && b < 127 && ink == 0)
        problems.push_back("'" + std::string(1, static_cast<char>(b)) + "' at " + CellName(r, c) +
                           " holds no ink");
    }
  }
  if (pairs < minPairs)
    problems.push_back("only " + std::to_string(pairs) + " GB2312 pairs in view, expected " +
                       std::to_string(minPairs));
  // Missing glyphs tend to share one substitute picture. If three of five characters show the same
  // box, distinct holds 3 against 5 keys and the difference is reported, though each box has ink
  // enough.
  std::set<std::string> distinct;
  for (const auto& [key, pictures] : picturesOf) {
    if (pictures.size() != 1)
      problems.push_back("one GB2312 character is drawn " + std::to_string(pictures.size()) +
                         " different ways");
    distinct.insert(*pictures.begin());
  }
  if (distinct.size() != picturesOf.size())
    problems.push_back(std::to_string(picturesOf.size()) +
                       " different GB2312 characters are drawn with only " + std::to_string(distinct.size()) +
                       " different pictures (missing glyphs?)");
  return problems;
}

std::string CaretShape(const TScreenModel& model, const TImage& shot, const TCellGeometry& g) {
  const int x0 = g.Left + model.CursorCol * g.CharWidth, y0 = g.Top + (model.CursorRow - 1) * g.CharHeight;
  auto solid = [&](int left, int top, int width, int height) {
    // A caret in the last row or column can reach past the picture. Such an area counts as not
    // solid, and At is not asked for pixels outside.
    if (left < 0 || top < 0 || left + width > shot.Width || top + height > shot.Height) return false;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) {
        const TRgb& p = shot.At(x, y);
        // The three colour differences are added up, and one pixel below 96 spoils the area. On
        // white, black differs by 765 and passes, while a grey of 250 differs by 15 and does not.
        if (std::abs(p.R - g.Background.R) + std::abs(p.G - g.Background.G) + std::abs(p.B - g.Background.B) <
            96)
          return false;
      }
    return true;
  };
  const bool underline = solid(x0, y0 + g.CharHeight, g.CharWidth, 2);
  const bool bar = solid(x0, y0, 2, g.CharHeight);
  // If both areas are filled, the shape cannot be told from a filled cell, so the answer is
  // "none".
  if (underline && !bar) return "underline";
  if (bar && !underline) return "bar";
  return "none";
}

std::vector<std::string> RedrawProblems(const TScreenModel& beforeModel, const TImage& beforeShot,
                                        const TScreenModel& afterModel, const TImage& afterShot,
                                        const TCellGeometry& g) {
  std::vector<std::string> problems;
  int changed = 0;
  for (int r = 0; r < g.Rows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      // A cell is left out if the caret touches it in either model, since blinking would change
      // its pixels without any change of text.
      auto caret = [&](const TScreenModel& m) {
        return (r == m.CursorRow - 1 || r == m.CursorRow) && c == m.CursorCol;
      };
      if (caret(beforeModel) || caret(afterModel)) continue;
      const bool same = beforeModel.DisplayByte(r, c) == afterModel.DisplayByte(r, c) &&
                        beforeModel.Inverted(r, c) == afterModel.Inverted(r, c);
      const bool looksSame = CellPixels(beforeShot, g, r, c, 1) == CellPixels(afterShot, g, r, c, 1);
      if (!same) ++changed;
      if (same && !looksSame) problems.push_back("unchanged cell at " + CellName(r, c) + " looks different");
      if (!same && looksSame) problems.push_back("changed cell at " + CellName(r, c) + " looks the same");
    }
  }
  // Two equal models with equal pictures would pass without having tested a redraw. Changes under
  // the caret are not counted.
  if (changed == 0) problems.push_back("the models do not differ: nothing to see redrawn");
  return problems;
}

}  // namespace tavlin::testing
