#pragma once
// The terminal window on the real Qt layer, offscreen, with an in-memory port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "app/term_app.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_window_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "tavlin-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// How much of a glyph's ink lies in blocks of n by n pixels that are not one colour: about none
// for a glyph drawn small and enlarged, most for one drawn at its size.
inline double MixedBlocks(const QImage& glyph, int n, QColor bg) {
  int ink = 0, mixed = 0;
  for (int y = 0; y + n <= glyph.height(); y += n)
    for (int x = 0; x + n <= glyph.width(); x += n) {
      bool anyInk = false, uniform = true;
      for (int dy = 0; dy < n; ++dy)
        for (int dx = 0; dx < n; ++dx) {
          anyInk |= glyph.pixel(x + dx, y + dy) != bg.rgb();
          uniform &= glyph.pixel(x + dx, y + dy) == glyph.pixel(x, y);
        }
      ink += anyInk;
      mixed += anyInk && !uniform;
    }
  return ink ? static_cast<double>(mixed) / ink : 0;
}

class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    Host = std::make_unique<TQtWindowHost>(Loop);
    TTermWindowDeps deps{*Host, Comm, Clock, Box, Bell, Settings};
    deps.Clipboard = &Clipboard;
    App = std::make_unique<TTermApp>("Comm", deps, Loop);
    App->InitInstance();
    Settle();
    View().LoopRunning = true;
    Comm.Written.clear();
    Comm.Writes.clear();
  }
  void TearDown() override {
    App.reset();
    Host.reset();
    Settle();
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  TTermWindow& W() { return *App->MainWindow; }
  TTermWindowView V() { return TTermWindowView(*App->MainWindow); }
  TTermView& View() { return (*App->MainWindow).View(); }
  TTermInput& Input() { return (*App->MainWindow).Input(); }
  // Bytes from the host, taken by one poll, and the screen as the next frame shows it (a poll
  // within a frame of the last one leaves its repaint for that frame).
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    W().PollComm();
    Host->Framebuffer();
  }
  const QImage& Screen() const { return Host->Framebuffer(); }
  // The pixels of cells [col, col + n) of the view's row (0 at the top of the view).
  QImage Cells(int row, int col, int n = 1) const {
    return Screen().copy(col * W0(), row * H0(), n * W0(), H0());
  }
  int W0() const { return (*App->MainWindow).View().CharWidth; }
  int H0() const { return (*App->MainWindow).View().CharHeight; }
  TChineseTextDrawer& Drawer() { return DrawerCache().For((*App->MainWindow).View().FontInfo); }
  TQtDrawerCache& DrawerCache() {
    static TQtDrawerCache cache;
    cache.Background = Host->Background();
    cache.Text = QApplication::palette().color(QPalette::Text);
    return cache;
  }
  static bool AllBackground(const QImage& img, QColor bg) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != bg.rgb()) return false;
    return true;
  }
  static QImage Inverted(QImage img) {
    img.invertPixels();
    return img;
  }

  TempDir Dir;
  TQtEventLoop Loop;
  TInMemoryComm Comm;
  TFakeClock Clock;
  TScriptedBox Box;
  TCountingBell Bell;
  TTermSettings Settings;
  TQtClipboard Clipboard;
  std::unique_ptr<TQtWindowHost> Host;
  std::unique_ptr<TTermApp> App;
};

}  // namespace tavlin::testing
