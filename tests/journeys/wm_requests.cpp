// Kept apart from the Qt code: Xlib's headers define names such as None, Bool and Status as
// macros, so they come after every Qt header.
#include "tests/journeys/desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace journeys {

namespace {

// A request about a window that has gone is no reason to end the test program, which is what
// Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct WindowManagerRequests::Connection {
  Display* display = nullptr;
  Atom change_state = 0;
};

WindowManagerRequests::WindowManagerRequests(const std::string& display)
    : connection_(std::make_unique<Connection>()) {
  XSetErrorHandler(IgnoreXError);
  connection_->display = XOpenDisplay(display.c_str());
  if (!connection_->display) throw std::runtime_error("cannot open display " + display);
  connection_->change_state = XInternAtom(connection_->display, "WM_CHANGE_STATE", False);
  // ICCCM sends WM_CHANGE_STATE to the root window with the substructure masks; listening for
  // structure events there receives it without taking the window manager's place.
  XSelectInput(connection_->display, DefaultRootWindow(connection_->display),
               StructureNotifyMask | SubstructureNotifyMask);
  XSync(connection_->display, False);
}

WindowManagerRequests::~WindowManagerRequests() {
  if (connection_->display) XCloseDisplay(connection_->display);
}

bool WindowManagerRequests::WaitForIconifyRequest(WindowId id, milliseconds timeout) {
  Display* display = connection_->display;
  return WaitUntil(
      [&] {
        while (XPending(display) > 0) {
          XEvent event;
          XNextEvent(display, &event);
          if (event.type == ClientMessage &&
              event.xclient.message_type == connection_->change_state &&
              event.xclient.window == id && event.xclient.data.l[0] == IconicState) {
            return true;
          }
        }
        return false;
      },
      timeout);
}

}  // namespace journeys
