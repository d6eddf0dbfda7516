/*
 * Writes the window's and its device contexts' calls as text lines into one shared log, Calls, so
 * a test can compare their order. Beside the log it keeps simple state such as the caret, the menu
 * and the Invalid flag. InvalidateRect and ScrollWindow only set that flag; UpdateWindow then has
 * the client paint, and the drawing lands between BeginPaint and EndPaint. SetCaption, SetMenu and
 * SetClassIcon store their value without a log line.
 */
#include "platform/testing/recording_window_host.h"

#include <cstdio>

namespace tavlin {

// The backslash is escaped too, so an escape in the log cannot be confused with literal text: the
// bytes 41 5C 0A become A\x5C\x0A.
std::string RecordedText(const Byte* text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const Byte b = text[i];
    if (b >= 32 && b < 127 && b != '\\') {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

namespace {
// Puts no spaces between the numbers, so SetCaretPos with 8 and 12 reads SetCaretPos(8,12). Tests
// that compare log lines depend on this exact form.
std::string Format(const char* name, std::initializer_list<int> args) {
  std::string s = name;
  s += '(';
  bool first = true;
  for (int a : args) {
    if (!first) s += ',';
    s += std::to_string(a);
    first = false;
  }
  return s + ')';
}
}  // namespace

void TRecordingDeviceContext::EnumFonts(std::string_view faceName, const TEnumFontsProc& proc) {
  Log.push_back("EnumFonts(" + std::string(faceName) + ")");
  // The face name is only logged; it does not filter the fonts.
  for (const TLogFont& f : Fonts) proc(f);
}

TFontHandle TRecordingDeviceContext::CreateFontIndirect(const TLogFont& font) {
  Log.push_back(Format("CreateFontIndirect", {font.Height, font.Width}));
  // Handles count up from 100 in each context, so a second context hands out 100 again. A handle
  // identifies a font only within its own context.
  return NextFont++;
}

TFontHandle TRecordingDeviceContext::SelectObject(TFontHandle font) {
  Log.push_back(Format("SelectObject", {font}));
  // The former font is returned so that the caller can select it back; the first call returns 1,
  // the initial handle.
  const TFontHandle before = Selected;
  Selected = font;
  return before;
}

void TRecordingDeviceContext::DeleteObject(TFontHandle font) {
  Log.push_back(Format("DeleteObject", {font}));
}

void TRecordingDeviceContext::SetWindowOrg(int orgX, int orgY) {
  Log.push_back(Format("SetWindowOrg", {orgX, orgY}));
}

void TRecordingDeviceContext::TextOut(int x, int y, const Byte* text, int count) {
  Log.push_back(Format("TextOut", {x, y, count}) + " \"" + RecordedText(text, count) + "\"");
}

void TRecordingDeviceContext::InvertRect(const TRect& r) {
  Log.push_back(Format("InvertRect", {r.Left, r.Top, r.Right, r.Bottom}));
}

int TRecordingDeviceContext::ChnTextOut(int x, int y, const Byte* text, int count) {
  // Logged in capitals, so a search for the prefix ChnTextOut finds nothing.
  Log.push_back(Format("CHNTEXTOUT", {x, y, count}) + " \"" + RecordedText(text, count) + "\"");
  return 1;
}

// One font is present from the start, so EnumFonts has something to report without any setup.
TRecordingWindowHost::TRecordingWindowHost() { Fonts.push_back(TLogFont{12, 8, 400, true, "Courier"}); }

// Matches plain text, not whole call names: the prefix Show also finds ShowCaret, and SetScroll
// finds range, position and page calls.
std::vector<std::string> TRecordingWindowHost::CallsStartingWith(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const auto& c : Calls)
    if (std::string_view(c).substr(0, prefix.size()) == prefix) out.push_back(c);
  return out;
}

int TRecordingWindowHost::Count(std::string_view prefix) const {
  return static_cast<int>(CallsStartingWith(prefix).size());
}

void TRecordingWindowHost::SetCaption(std::string_view caption) { CaptionText = caption; }
void TRecordingWindowHost::SetMenu(const TMenu& menu) { Menu = menu; }
void TRecordingWindowHost::ModifyMenu(int command, std::string_view text) {
  Calls.push_back("ModifyMenu " + std::to_string(command) + " " + std::string(text));
  SetMenuItemText(Menu, command, text);
}
void TRecordingWindowHost::CheckMenuItem(int command, bool checked) {
  Calls.push_back("CheckMenuItem " + std::to_string(command) + (checked ? " on" : " off"));
  SetMenuItemChecked(Menu, command, checked);
}
void TRecordingWindowHost::SetClassIcon(std::string_view iconName) { IconName = iconName; }

void TRecordingWindowHost::Create() {
  // Set before WM_CREATE goes out, so the client already sees HasWindow return true while it
  // handles the message.
  Created = true;
  Calls.push_back("Create");
  if (Client) Client->Dispatch(TMessage{WM_CREATE, 0, 0});
}

void TRecordingWindowHost::Show() {
  Shown = true;
  Calls.push_back("Show");
}

void TRecordingWindowHost::DestroyWindow() {
  Calls.push_back("DestroyWindow");
  // From here on UpdateWindow no longer paints, even if Invalid is still set.
  Created = false;
  ++DestroyCount;
  CaretExists = CaretShown = false;
  if (Loop) Loop->PostQuitMessage(0);
}

void TRecordingWindowHost::InvalidateRect(const TRect* rect, bool erase) {
  // Without a rectangle the line holds the erase flag alone, as in InvalidateRect(1); with one,
  // the flag is the fifth number.
  if (rect)
    Calls.push_back(Format("InvalidateRect", {rect->Left, rect->Top, rect->Right, rect->Bottom, erase}));
  else
    Calls.push_back(Format("InvalidateRect", {erase}));
  // A single flag and no region: several invalid rectangles before one UpdateWindow lead to one
  // paint.
  Invalid = true;
}

void TRecordingWindowHost::UpdateWindow() {
  Calls.push_back("UpdateWindow");
  if (!Invalid || !Client || !Created) return;
  // Cleared before painting, so an InvalidateRect made inside Paint survives for the next
  // UpdateWindow.
  Invalid = false;
  Calls.push_back("BeginPaint");
  TRecordingDeviceContext dc(Calls, Fonts);
  Client->Paint(dc);
  Calls.push_back("EndPaint");
}

void TRecordingWindowHost::ScrollWindow(int dx, int dy) {
  Calls.push_back(Format("ScrollWindow", {dx, dy}));
  // A scroll by nothing is logged but does not cause a paint.
  if (dx != 0 || dy != 0) Invalid = true;
}

std::unique_ptr<IDeviceContext> TRecordingWindowHost::GetDC() {
  Calls.push_back("GetDC");
  // The context holds references to Calls and Fonts, so it must not outlive this host.
  return std::make_unique<TRecordingDeviceContext>(Calls, Fonts);
}

void TRecordingWindowHost::BeginBatch() { Calls.push_back("BeginBatch"); }
void TRecordingWindowHost::EndBatch() { Calls.push_back("EndBatch"); }

void TRecordingWindowHost::CreateCaret(int width, int height) {
  Calls.push_back(Format("CreateCaret", {width, height}));
  CaretExists = true;
  // A new caret starts hidden, even if the one before it was shown; ShowCaret has to follow.
  CaretShown = false;
  CaretWidth = width;
  CaretHeight = height;
}

void TRecordingWindowHost::SetCaretPos(int x, int y) {
  Calls.push_back(Format("SetCaretPos", {x, y}));
  CaretX = x;
  CaretY = y;
}

void TRecordingWindowHost::ShowCaret() {
  Calls.push_back("ShowCaret");
  if (CaretExists) CaretShown = true;
}

void TRecordingWindowHost::DestroyCaret() {
  Calls.push_back("DestroyCaret");
  CaretExists = CaretShown = false;
}

void TRecordingWindowHost::SetScrollRange(int bar, int minPos, int maxPos) {
  Calls.push_back(Format("SetScrollRange", {bar, minPos, maxPos}));
}

void TRecordingWindowHost::SetScrollPos(int bar, int pos) {
  Calls.push_back(Format("SetScrollPos", {bar, pos}));
}

void TRecordingWindowHost::SetScrollPage(int bar, int page) {
  Calls.push_back(Format("SetScrollPage", {bar, page}));
}

short TRecordingWindowHost::GetKeyState(int virtualKey) const {
  // A key that is down has the top bit of the short set. -128 is 0xFF80, so both a test for a
  // negative value and a mask with 0x8000 see it. Keys other than Ctrl read as up.
  return (virtualKey == VK_CONTROL && CtrlDown) ? static_cast<short>(-128) : 0;
}

void TRecordingWindowHost::Send(unsigned message, uint32_t wParam, uint32_t lParam) {
  if (Client) Client->Dispatch(TMessage{message, wParam, lParam});
}

}  // namespace tavlin
