// first_window: starts a program on the X display and reports how long it took until its first
// window was mapped, and the most memory it held. Used by startup.sh on a private Xvfb display,
// where nothing else maps windows.
//
//   first_window SETTLE_MS PROGRAM [ARGUMENTS...]
//
// prints "<milliseconds to the first map> <peak resident set in KiB>". Waiting on the map event
// itself measures to the millisecond, where polling with a window-search tool would add its own
// start-up and poll interval. After the map the program runs SETTLE_MS more (so that memory taken
// right after showing counts too), then gets SIGTERM; the peak is the kernel's maximum resident
// set size of the child, the number /usr/bin/time -v prints.

#include <X11/Xlib.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits up to `timeout_ms` for the first top-level window to be mapped; false on timeout.
bool WaitForFirstMap(Display* display, double timeout_ms, Clock::time_point start) {
  const int fd = ConnectionNumber(display);
  while (MillisecondsSince(start) < timeout_ms) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) return true;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{0, 10000};
    select(fd + 1, &readable, nullptr, nullptr, &wait);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_window SETTLE_MS PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const int settle_ms = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_window: cannot open the display\n");
    return 2;
  }
  // Every top-level window is a child of the root window, so mapping one reports here.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[2], argv + 2);
    std::perror("first_window: exec");
    _exit(127);
  }
  if (child < 0) return 2;
  const bool mapped = WaitForFirstMap(display, 30000, start);
  const double to_map = MillisecondsSince(start);
  if (mapped) usleep(static_cast<useconds_t>(settle_ms) * 1000);
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  XCloseDisplay(display);
  if (!mapped) {
    std::fprintf(stderr, "first_window: %s showed no window within 30 s\n", argv[2]);
    return 1;
  }
  std::printf("%.1f %ld\n", to_map, usage.ru_maxrss);
  return 0;
}
