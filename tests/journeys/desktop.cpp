/*
 * Drives a private X display for end-to-end journeys. XServer tries display numbers in turn until
 * an Xvfb reports the one it was given. Desktop runs xdotool, xprop, ImageMagick's import and
 * xclip as child processes, each with DISPLAY set through Env(), and parses their text output into
 * window ids, rectangles and images. Polling goes through WaitUntil. Screenshot keeps a running
 * number across calls in shot_number_ and last_label_. The free functions at the end judge
 * screenshots by colour.
 */
#include "tests/journeys/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace journeys {

namespace fs = std::filesystem;

namespace {

// The first display number tried; low numbers are left to people's own servers.
constexpr int kFirstDisplay = 90;
// Displays :90 to :190 inclusive are tried, 101 numbers, before the constructor gives up.
constexpr int kLastDisplay = 190;
// The wait for each single attempt, not for the whole search.
constexpr milliseconds kServerStart{15000};
// Pause between two keys or two pointer steps, so that the program sees each one as a person's.
constexpr char kKeyDelayMs[] = "25";

// Expects one decimal id per line and skips blank lines; std::stoul throws on a line that is not a
// number.
std::vector<WindowId> ParseIds(const std::string& text) {
  std::vector<WindowId> ids;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(std::stoul(line));
  }
  return ids;
}

// Waits for the server to write its display number on the pipe; nothing when it ended first.
std::optional<std::string> ReadDisplayNumber(int fd, ChildProcess& server) {
  // The number can arrive in pieces, so reads accumulate until a newline; "93\n" yields "93".
  std::string text;
  const auto deadline = Clock::now() + kServerStart;
  while (Clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    // The 100 ms poll timeout lets the loop notice a server that died without writing anything.
    if (poll(&entry, 1, 100) > 0) {
      char buffer[32];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;  // closed without a number: the server gave up
      text.append(buffer, static_cast<size_t>(got));
      if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
    }
    // A taken display makes Xvfb exit at once, so this ends that attempt well before the deadline.
    if (!server.Running()) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The condition is checked before the deadline, so it runs at least once, even with a zero
// timeout.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

XServer::XServer(const fs::path& log) {
  for (int number = kFirstDisplay; number <= kLastDisplay; ++number) {
    int ready[2];
    // The write end goes to the ChildProcess together with "-displayfd 3", where the server writes
    // its number.
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string name = ":" + std::to_string(number);
    // -displayfd makes the server say its number once it accepts clients; a display that is
    // taken makes it end at once instead.
    auto server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                 "-displayfd", "3"},
        EnvChanges{}, log, ready[1]);
    // The parent's copy of the write end is closed so that a server that exits makes read return 0
    // instead of the pipe staying open.
    close(ready[1]);
    const std::optional<std::string> said = ReadDisplayNumber(ready[0], *server);
    close(ready[0]);
    // Only a reported number equal to the one requested counts; any other outcome stops that
    // server and tries the next number.
    if (said && ":" + *said == name) {
      name_ = name;
      process_ = std::move(server);
      return;
    }
    server->Stop();
  }
  throw std::runtime_error("no Xvfb could be started (see " + log.string() + ")");
}

void XServer::Stop() {
  if (process_) process_->Stop();
}

Desktop::Desktop(std::string display, fs::path shots)
    : display_(std::move(display)), shots_(std::move(shots)) {
  fs::create_directories(shots_);
}

// Returns the result whatever the exit code; MustXdo is the variant that throws.
RunResult Desktop::Xdo(std::vector<std::string> args, milliseconds timeout) {
  args.insert(args.begin(), "xdotool");
  return Run(args, Env(), timeout);
}

void Desktop::MustXdo(std::vector<std::string> args) {
  std::string command;
  // The command text is built before args is moved into Xdo, for the error message.
  for (const auto& arg : args) command += " " + arg;
  const RunResult result = Xdo(std::move(args));
  if (result.exit_code != 0) {
    throw std::runtime_error("xdotool" + command + " failed: " + result.err);
  }
}

std::optional<WindowId> Desktop::WaitForTitle(const std::string& title, milliseconds timeout) {
  const RunResult found =
      Xdo({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, timeout);
  const std::vector<WindowId> ids = ParseIds(found.out);
  if (found.exit_code != 0 || ids.empty()) return std::nullopt;
  return ids.front();
}

std::vector<WindowId> Desktop::VisibleWindows(const std::string& wm_class) {
  return ParseIds(Xdo({"search", "--onlyvisible", "--class", "^" + wm_class + "$"}).out);
}

std::optional<QRect> Desktop::Geometry(WindowId id) {
  const RunResult result = Xdo({"getwindowgeometry", "--shell", std::to_string(id)});
  if (result.exit_code != 0) return std::nullopt;
  std::map<std::string, int> values;
  std::istringstream lines(result.out);
  // --shell prints KEY=value lines; WINDOW is skipped, and a key that is absent reads as 0 through
  // map operator[].
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos && line.substr(0, equals) != "WINDOW") {
      values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
    }
  }
  return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

std::optional<WindowBox> Desktop::WaitForWindowOfSize(const std::string& wm_class, QSize size,
                                                      const std::vector<WindowId>& skip,
                                                      milliseconds timeout) {
  std::optional<WindowBox> found;
  // WaitUntil's result is not needed: found stays empty when the timeout passes.
  WaitUntil(
      [&] {
        for (WindowId id : VisibleWindows(wm_class)) {
          if (std::find(skip.begin(), skip.end(), id) != skip.end()) continue;
          const std::optional<QRect> rect = Geometry(id);
          if (rect && rect->size() == size) {
            found = WindowBox{id, *rect};
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

bool Desktop::WaitUntilHidden(WindowId id, milliseconds timeout) {
  return WaitUntil(
      [&] {
        // An empty name pattern matches every visible window, so the window counts as hidden once
        // its id is no longer listed.
        const RunResult result = Xdo({"search", "--onlyvisible", "--name", ""});
        const std::vector<WindowId> shown = ParseIds(result.out);
        return std::find(shown.begin(), shown.end(), id) == shown.end();
      },
      timeout);
}

std::string Desktop::Property(WindowId id, const std::string& name) {
  return Run({"xprop", "-id", std::to_string(id), name}, Env(), kPatience).out;
}

std::optional<WindowId> Desktop::FocusedWindow() {
  const std::vector<WindowId> ids = ParseIds(Xdo({"getwindowfocus"}).out);
  // Id 0 means no focus and id 1 is PointerRoot; neither is a real window.
  if (ids.empty() || ids.front() <= 1) return std::nullopt;  // none, or PointerRoot
  return ids.front();
}

void Desktop::Unmap(WindowId id) { MustXdo({"windowunmap", std::to_string(id)}); }

void Desktop::MoveTo(QPoint at) {
  MustXdo({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
}

void Desktop::Click(QPoint at, int button) {
  MustXdo({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click",
           std::to_string(button)});
}

void Desktop::Press(int button) { MustXdo({"mousedown", std::to_string(button)}); }

void Desktop::Release(int button) { MustXdo({"mouseup", std::to_string(button)}); }

void Desktop::Glide(QPoint from, QPoint to) {
  constexpr int kSteps = 8;
  std::vector<std::string> args;
  for (int step = 1; step <= kSteps; ++step) {
    // Step 8 gives from + (to - from), exactly `to`. From (0,0) to (80,0), the steps land on x =
    // 10, 20, and so on up to 80, about 0.16 s in all.
    const QPoint at = from + (to - from) * step / kSteps;
    args.insert(args.end(), {"mousemove", std::to_string(at.x()),
                             std::to_string(at.y()), "sleep", "0.02"});
  }
  // All steps run in one xdotool call, so the pointer moves without process start-up gaps.
  MustXdo(args);
}

void Desktop::Type(const std::string& text) {
  MustXdo({"type", "--delay", kKeyDelayMs, "--", text});
}

void Desktop::Key(const std::string& keys) {
  std::vector<std::string> args{"key", "--delay", kKeyDelayMs};
  std::istringstream names(keys);
  // Splits on whitespace: "ctrl+c Return" sends two keys, 25 ms apart.
  for (std::string name; names >> name;) args.push_back(name);
  MustXdo(args);
}

QImage Desktop::Screenshot(const std::string& label) {
  // A wait that looks again and again keeps only its latest screenshot.
  if (label != last_label_) ++shot_number_;
  last_label_ = label;
  char number[16];
  std::snprintf(number, sizeof number, "%02d", shot_number_);
  const fs::path file = shots_ / (std::string(number) + "-" + label + ".png");
  const RunResult result =
      Run({"import", "-display", display_, "-window", "root", file.string()}, Env(), kPatience);
  QImage image;
  // Fails both when import exits nonzero and when the file it wrote cannot be loaded.
  if (result.exit_code != 0 || !image.load(QString::fromStdString(file.string()))) {
    throw std::runtime_error("screenshot failed: " + result.err);
  }
  // A fixed 32-bit format means pixel() reads the same way whatever format the PNG loaded in.
  return image.convertToFormat(QImage::Format_RGB32);
}

std::optional<std::string> Desktop::Clipboard() {
  const RunResult result = Run({"xclip", "-o", "-selection", "clipboard"}, Env(), kPatience);
  if (result.exit_code != 0) return std::nullopt;
  return result.out;
}

void Desktop::ClearClipboard() {
  // xclip in the foreground offers its empty input until another program copies something; then
  // it ends by itself. A holder left from before is stopped first.
  clipboard_holder_.reset();
  clipboard_holder_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"xclip", "-quiet", "-i", "-selection", "clipboard"}, Env(),
      shots_.parent_path() / "xclip.log");
  // An empty read shows that the new holder, and not an earlier copy, now owns the clipboard.
  if (!WaitUntil([&] { return Clipboard() == ""; })) {
    throw std::runtime_error("the clipboard cannot be emptied");
  }
}

int CountPixels(const QImage& image, const QRect& region, QRgb colour, int tolerance) {
  // The region is clipped to the image, so pixels outside are neither read nor counted; a region
  // wholly outside counts 0.
  const QRect area = region & image.rect();
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (std::abs(qRed(pixel) - qRed(colour)) <= tolerance &&
          std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
          std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

std::vector<bool> InkMask(const QImage& image, const QRect& region) {
  const QRect area = region & image.rect();
  std::map<QRgb, int> histogram;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // Alpha is masked off, so colours are compared by RGB only.
    for (int x = area.left(); x <= area.right(); ++x) ++histogram[image.pixel(x, y) & 0xffffff];
  }
  if (histogram.empty()) return {};
  // The most common colour is taken as the background; on a tie, max_element keeps the first, the
  // lowest RGB value in the map's order.
  const QRgb background =
      std::max_element(histogram.begin(), histogram.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  // A pixel counts as ink when its strongest channel moved more than half-way from the
  // background: text of two colours drawn with the same coverage gives the same mask.
  std::vector<bool> mask;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      const int moved = std::max({std::abs(qRed(pixel) - qRed(background)),
                                  std::abs(qGreen(pixel) - qGreen(background)),
                                  std::abs(qBlue(pixel) - qBlue(background))});
      // On a white background, a grey of 100 moves 155 and counts as ink, while one of 140 moves
      // 115 and does not; the mask runs row by row across the clipped area's width.
      mask.push_back(moved > 128);
    }
  }
  return mask;
}

int InkPixels(const QImage& image, const QRect& region) {
  const std::vector<bool> mask = InkMask(image, region);
  return static_cast<int>(std::count(mask.begin(), mask.end(), true));
}

}  // namespace journeys
