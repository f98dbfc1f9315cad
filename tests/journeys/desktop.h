#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/journeys/process.h"

namespace journeys {

// How long a journey waits for something a person would wait for (a window, a text, a file);
// generous, since the machine is shared with builds.
inline constexpr milliseconds kPatience{60000};
// How often a wait looks again.
inline constexpr milliseconds kPollInterval{100};

// Calls condition every poll interval until it holds or timeout has passed; tells whether it held.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout = kPatience);

// A virtual X display of its own: Xvfb on the first free display number from :90 upward.
class XServer {
 public:
  // Starts the server, waiting until it accepts clients; throws when none could be started.
  explicit XServer(const std::filesystem::path& log);
  std::string Name() const { return name_; }
  // Stops the server.
  void Stop();

 private:
  std::string name_;
  std::unique_ptr<ChildProcess> process_;
};

using WindowId = unsigned long;

// A window's position on the screen and its size, in pixels.
struct WindowBox {
  WindowId id = 0;
  QRect rect;
};

// The screen as a person meets it: pointer, keyboard, what is shown and the clipboard, all
// through the X server (xdotool, ImageMagick's import, xclip).
class Desktop {
 public:
  // shots is the folder where every screenshot is kept under a running number.
  Desktop(std::string display, std::filesystem::path shots);

  const std::string& Display() const { return display_; }
  EnvChanges Env() const { return {{"DISPLAY", display_}}; }

  // Windows: by exact title (waiting for it to show) or by WM_CLASS; geometry read afresh.
  std::optional<WindowId> WaitForTitle(const std::string& title, milliseconds timeout = kPatience);
  std::vector<WindowId> VisibleWindows(const std::string& wm_class);
  std::optional<QRect> Geometry(WindowId id);
  // Waits for a shown window of that class and size (pixels), other than the ones in skip.
  std::optional<WindowBox> WaitForWindowOfSize(const std::string& wm_class, QSize size,
                                               const std::vector<WindowId>& skip = {},
                                               milliseconds timeout = kPatience);
  // What a window tells the window manager: xprop's text of one of its properties.
  std::string Property(WindowId id, const std::string& name);
  // Takes the window off the screen, as a window manager does when it grants a minimise.
  void Unmap(WindowId id);
  // Waits until the window is no longer shown.
  bool WaitUntilHidden(WindowId id, milliseconds timeout = kPatience);

  // Pointer: buttons 1 (left), 3 (right).
  void MoveTo(QPoint at);
  void Click(QPoint at, int button = 1);
  void Press(int button);
  void Release(int button);
  // Moves the pointer from where it is to `to` in a few steps, as a hand would.
  void Glide(QPoint from, QPoint to);

  // The window that has the keyboard (the X input focus), or nothing when none of the screen's
  // windows has it.
  std::optional<WindowId> FocusedWindow();

  // Keyboard, to the window under the pointer: text typed as keys, key names as xdotool knows.
  void Type(const std::string& text);
  void Key(const std::string& keys);

  // A screenshot of the whole screen, also kept in the shots folder under a running number and
  // the label.
  QImage Screenshot(const std::string& label);
  // The clipboard's text, or nothing when no program offers one.
  std::optional<std::string> Clipboard();
  // Empties the clipboard, so that a copy that fails cannot pass for one of the text before.
  void ClearClipboard();

 private:
  RunResult Xdo(std::vector<std::string> args, milliseconds timeout = kPatience);
  void MustXdo(std::vector<std::string> args);

  std::string display_;
  std::filesystem::path shots_;
  std::unique_ptr<ChildProcess> clipboard_holder_;
  int shot_number_ = 0;
  std::string last_label_;
};

// How far (per channel) a pixel may lie from a text's colour and still count as that text's:
// text is drawn smoothed, so only the cores of thin strokes have the exact colour.
inline constexpr int kTextTolerance = 24;
// Pixels of a region whose colour lies within tolerance (per channel) of colour.
int CountPixels(const QImage& image, const QRect& region, QRgb colour,
                int tolerance = kTextTolerance);
// The region's pixels that differ from its background colour (its most common one), as a mask
// placed at the region's origin: the shape of the text drawn there.
std::vector<bool> InkMask(const QImage& image, const QRect& region);
// How many pixels of the region are ink: how much text is drawn there.
int InkPixels(const QImage& image, const QRect& region);

// Watches the requests that clients send to the window manager on the root window. Xvfb runs
// without one, so the journey looks at the request itself: a minimise is the ICCCM
// WM_CHANGE_STATE message asking for the iconic state.
class WindowManagerRequests {
 public:
  explicit WindowManagerRequests(const std::string& display);
  ~WindowManagerRequests();
  WindowManagerRequests(const WindowManagerRequests&) = delete;
  WindowManagerRequests& operator=(const WindowManagerRequests&) = delete;

  // Waits for a request to iconify the window.
  bool WaitForIconifyRequest(WindowId id, milliseconds timeout = kPatience);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace journeys
