#pragma once
// A window layer that records what the window's logic asks of it: device-context, caret, scroll
// and paint calls, one line of text each, in order. UpdateWindow runs the client's paint step
// when something is invalid, as the platform does, so a test sees the drawing nested in place.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device_context.h"
#include "platform/event_loop.h"
#include "platform/window_host.h"

namespace tavlin {

// Renders bytes for the log: printable ASCII as is, anything else as \xHH.
std::string RecordedText(const Byte* text, int count);

class TRecordingDeviceContext final : public IDeviceContext {
 public:
  TRecordingDeviceContext(std::vector<std::string>& log, const std::vector<TLogFont>& fonts)
      : Log(log), Fonts(fonts) {}

  void EnumFonts(std::string_view faceName, const TEnumFontsProc& proc) override;
  TFontHandle CreateFontIndirect(const TLogFont& font) override;
  TFontHandle SelectObject(TFontHandle font) override;
  void DeleteObject(TFontHandle font) override;
  void SetWindowOrg(int orgX, int orgY) override;
  void TextOut(int x, int y, const Byte* text, int count) override;
  void InvertRect(const TRect& rect) override;
  int ChnTextOut(int x, int y, const Byte* text, int count) override;

 private:
  std::vector<std::string>& Log;
  const std::vector<TLogFont>& Fonts;
  TFontHandle Selected = 1;  // the device context's own font
  TFontHandle NextFont = 100;
};

class TRecordingWindowHost : public IWindowHost {
 public:
  TRecordingWindowHost();

  // What the test sets up.
  TRect ClientRect{0, 0, 640, 480};
  std::vector<TLogFont> Fonts;  // what EnumFonts reports for any face
  bool CtrlDown = false;
  IEventLoop* Loop = nullptr;  // gets the quit message when the window is destroyed

  // What the window did.
  std::vector<std::string> Calls;
  std::string CaptionText;
  std::string IconName;
  TMenu Menu;
  bool Created = false;
  bool Shown = false;
  bool Invalid = false;
  bool CaretExists = false;
  bool CaretShown = false;
  int CaretWidth = 0, CaretHeight = 0, CaretX = 0, CaretY = 0;
  int DestroyCount = 0;
  std::vector<TAccelerator> Accelerators;
  // SetTerminalFont's calls (family, pixel size), in order; OnTerminalFont, when set, runs in each,
  // so a test can set what the new font measures.
  std::vector<std::pair<std::string, int>> TerminalFonts;
  std::function<void(const std::string&, int)> OnTerminalFont;

  // Calls whose text starts with the prefix, in order.
  std::vector<std::string> CallsStartingWith(std::string_view prefix) const;
  int Count(std::string_view prefix) const;
  void Clear() { Calls.clear(); }

  void SetClient(IWindowClient* client) override { Client = client; }
  void SetCaption(std::string_view caption) override;
  void SetMenu(const TMenu& menu) override;
  void SetClassIcon(std::string_view iconName) override;
  void ModifyMenu(int command, std::string_view text) override;
  void CheckMenuItem(int command, bool checked) override;
  void SetAccelerators(std::vector<TAccelerator> table) override { Accelerators = std::move(table); }
  void SetTerminalFont(std::string_view family, int pixelSize) override {
    TerminalFonts.emplace_back(std::string(family), pixelSize);
    if (OnTerminalFont) OnTerminalFont(std::string(family), pixelSize);
  }
  void Create() override;
  void Show() override;
  bool HasWindow() const override { return Created; }
  void DestroyWindow() override;
  void InvalidateRect(const TRect* rect, bool erase) override;
  void UpdateWindow() override;
  void ScrollWindow(int dx, int dy) override;
  TRect GetClientRect() const override { return ClientRect; }
  std::unique_ptr<IDeviceContext> GetDC() override;
  void BeginBatch() override;
  void EndBatch() override;
  void CreateCaret(int width, int height) override;
  void SetCaretPos(int x, int y) override;
  void ShowCaret() override;
  void DestroyCaret() override;
  void SetScrollRange(int bar, int minPos, int maxPos) override;
  void SetScrollPos(int bar, int pos) override;
  void SetScrollPage(int bar, int page) override;
  short GetKeyState(int virtualKey) const override;

  // Delivers a message to the client as the platform would.
  void Send(unsigned message, uint32_t wParam = 0, uint32_t lParam = 0);

 private:
  IWindowClient* Client = nullptr;
};

}  // namespace tavlin
