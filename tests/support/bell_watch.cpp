/*
 * Start opens a connection, asks it for bell events and hands it to a thread that counts them;
 * Stop joins that thread before closing, so the two never use the connection at once.
 */
#include "tests/support/bell_watch.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace tavlin::testing {

bool TBellWatch::Start(const std::string& display) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) {
    Failure = "cannot open display " + display;
    return false;
  }
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(dpy, &opcode, &EventBase, &error, &major, &minor)) {
    Failure = "the X server has no keyboard extension";
    XCloseDisplay(dpy);
    return false;
  }
  XkbSelectEvents(dpy, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  // Waits until the server has handled the request, so that a bell rung right after Start is
  // counted.
  XSync(dpy, False);
  Connection = dpy;
  Worker = std::thread([this] { Listen(); });
  return true;
}

void TBellWatch::Listen() {
  auto* dpy = static_cast<Display*>(Connection);
  while (!Stopping) {
    // Blocking in XNextEvent would hold up Stop until another event came; the 50 ms poll lets
    // Stopping be seen.
    if (XPending(dpy) == 0) {
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      ::poll(&fd, 1, 50);
      continue;
    }
    XEvent event;
    XNextEvent(dpy, &event);
    if (event.type == EventBase && reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbBellNotify) ++Count;
  }
}

void TBellWatch::Stop() {
  Stopping = true;
  if (Worker.joinable()) Worker.join();
  if (Connection) XCloseDisplay(static_cast<Display*>(Connection));
  Connection = nullptr;
}

}  // namespace tavlin::testing
