/*
 * Fixture behind every journey. SetUp checks the outside tools, makes a fresh temporary work
 * folder with data, tmp and runtime folders, then starts a private X server and a Desktop that
 * drives it. StartCalvex launches the program with an environment aimed at that folder and
 * display, and records the frame's window id. FrameRect, ChildOrigin and the In helpers use that
 * id to turn twip spots into screen pixels. The Wait and Read helpers poll through WaitUntil, and
 * TearDown keeps screenshots and logs on failure before stopping everything and deleting the work
 * folder.
 */
#include "tests/journeys/journey.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace journeys {

namespace fs = std::filesystem;

namespace {

// Rounds to the nearest pixel, so 495 twips gives 33 pixels and the minimise glyph's top of 200
// gives 13 (13.33).
int Px(int twips) { return static_cast<int>(std::nearbyint(twips / double(kTwipsPerPixel))); }

// Cuts text longer than width and pads shorter text with blanks, so "Square" in 50 becomes 6
// letters and 44 spaces.
std::string Field(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

}  // namespace

QRect PixelRect(QPoint window, const Spot& spot) {
  return QRect(window + QPoint(Px(spot.left), Px(spot.top)),
               QSize(Px(spot.width), Px(spot.height)));
}

QPoint Aim(QPoint window, const Spot& spot) { return PixelRect(window, spot).center(); }

// 50 + 50 + 80 + 30 + 2 bytes add up to kRecordSize, 212.
std::string Entry::Bytes() const {
  return Field(title, 50) + Field(formula, 50) + Field(variables, 80) + Field(description, 30) +
         std::string(2, '\0');
}

void Journey::SetUp() {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "import", "xclip"}) {
    ASSERT_TRUE(OnPath(tool)) << tool << " is missing: scripts/setup installs it";
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Each test gets a folder named suite.test, cleared first so files from an earlier failure do
  // not mix with this run's.
  artifacts_ = fs::path(CALVEX_JOURNEY_ARTIFACTS) /
               (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(artifacts_);

  std::string pattern = (fs::temp_directory_path() / "calvex-journey-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  work_ = pattern;
  data_home_ = work_ / "data";
  fs::create_directories(data_home_);
  fs::create_directories(work_ / "tmp");
  fs::create_directories(work_ / "runtime");
  // The XDG base directory rules ask for a runtime directory readable only by its owner.
  chmod((work_ / "runtime").c_str(), 0700);

  x_ = std::make_unique<XServer>(work_ / "xvfb.log");
  desk_ = std::make_unique<Desktop>(x_->Name(), work_ / "shots");
}

void Journey::TearDown() {
  // work_ is still empty when SetUp failed before making the folder, and then there is nothing to
  // keep.
  if (HasFailure() && !work_.empty()) KeepArtifacts();
  if (calvex_) calvex_->Stop();
  desk_.reset();
  wm_requests_.reset();
  // The server stops last, after the program and both display clients are gone.
  if (x_) x_->Stop();
  std::error_code ignored;
  fs::remove_all(work_, ignored);
}

void Journey::KeepArtifacts() {
  try {
    if (desk_) desk_->Screenshot("at-failure");
  } catch (const std::exception&) {
    // The display itself may be what failed; the earlier screenshots are still worth keeping.
  }
  std::error_code ignored;
  fs::create_directories(artifacts_, ignored);
  fs::copy(work_ / "shots", artifacts_,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
  for (const char* log : {"calvex.log", "xvfb.log", "xclip.log"}) {
    fs::copy_file(work_ / log, artifacts_ / log, fs::copy_options::overwrite_existing, ignored);
  }
  std::cerr << "journey screenshots and logs kept in " << artifacts_.string() << "\n";
}

EnvChanges Journey::CalvexEnv() const {
  return {{"DISPLAY", x_->Name()},
          {"XDG_DATA_HOME", data_home_.string()},
          {"XDG_RUNTIME_DIR", (work_ / "runtime").string()},
          {"TMPDIR", (work_ / "tmp").string()},
          // The ctest preset asks for the offscreen platform; a journey needs the real display.
          {"QT_QPA_PLATFORM", "xcb"},
          {"SESSION_MANAGER", ""}};
}

void Journey::StartCalvex(const EnvChanges& extra) {
  EnvChanges env = CalvexEnv();
  // Extra entries are applied after the defaults, so one with the same name replaces its default.
  for (const auto& [name, value] : extra) env[name] = value;
  calvex_ = std::make_unique<ChildProcess>(std::vector<std::string>{CALVEX_BINARY}, env,
                                           work_ / "calvex.log");
  const std::optional<WindowId> frame = desk_->WaitForTitle("Kelvodanware Calvex");
  if (!frame) throw std::runtime_error("the frame \"Kelvodanware Calvex\" did not show");
  frame_id_ = *frame;
}

std::optional<int> Journey::RunSecondCopy() {
  ChildProcess second({CALVEX_BINARY}, CalvexEnv(), work_ / "calvex.log");
  return second.WaitForExit(kPatience);
}

void Journey::SeedLibrary(const std::string& bytes) {
  fs::create_directories(DataFolder());
  // The empty DLM.txt is the marker a first run leaves, which the first-run journey checks for.
  std::ofstream(DataFolder() / "DLM.txt", std::ios::binary);
  std::ofstream(DataFolder() / "evate.txt", std::ios::binary) << bytes;
}

std::optional<std::string> Journey::ReadDataFile(const std::string& name) const {
  std::ifstream file(DataFolder() / name, std::ios::binary);
  if (!file) return std::nullopt;
  // The extra parentheses keep this a string built from the file rather than a function
  // declaration.
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

bool Journey::WaitForDataFile(const std::string& name, const std::string& want,
                              std::string* last) {
  return WaitUntil([&] {
    const std::optional<std::string> bytes = ReadDataFile(name);
    *last = bytes.value_or("(no file)");
    return bytes == want;
  });
}

bool Journey::WaitForNoDataFile(const std::string& name) {
  return WaitUntil([&] { return !fs::exists(DataFolder() / name); });
}

QRect Journey::FrameRect() {
  const std::optional<QRect> rect = desk_->Geometry(frame_id_);
  if (!rect) throw std::runtime_error("the frame's geometry cannot be read");
  return *rect;
}

QPoint Journey::ChildOrigin() {
  // The child area starts one strip below the frame's corner: 495 twips, which is 33 pixels.
  return FrameRect().topLeft() + QPoint(0, Px(frame::kStripHeight));
}

std::optional<WindowBox> Journey::WaitForDialog(int width_twips, int height_twips) {
  const QSize size(Px(width_twips), Px(height_twips));
  std::optional<WindowBox> dialog = desk_->WaitForWindowOfSize("Calvex", size, {frame_id_});
  if (dialog) {
    // Dialogs show in the middle of the screen; a pixel either way is the toolkit's rounding.
    const QPoint middle((kScreen.width() - size.width()) / 2,
                        (kScreen.height() - size.height()) / 2);
    // Example: a message box of 4560 x 2040 twips is 304 x 136 pixels, so on 1280 x 1024 its
    // middle is 488,444.
    EXPECT_LE((dialog->rect.topLeft() - middle).manhattanLength(), 2)
        << "a " << size.width() << "x" << size.height() << " dialog shows at "
        << dialog->rect.x() << "," << dialog->rect.y();
  }
  return dialog;
}

std::string Journey::ReadBox(QPoint box, const std::string& want) {
  // Clearing first keeps an earlier copy on the clipboard from matching want.
  desk_->ClearClipboard();
  desk_->Click(box);
  std::string last = "(nothing on the clipboard)";
  WaitUntil([&] {
    // Each poll selects and copies again, because the text may still be arriving.
    desk_->Key("ctrl+a ctrl+c");
    const std::optional<std::string> text = desk_->Clipboard();
    if (text) last = *text;
    return text == want;
  });
  // On a timeout the last text read comes back anyway, so the failing check can show it.
  return last;
}

void Journey::Retype(QPoint box, const std::string& text) {
  desk_->Click(box);
  desk_->Key("ctrl+a BackSpace");
  desk_->Type(text);
}

int Journey::WaitForColour(const QRect& region, QRgb colour, int least,
                           const std::string& label) {
  int count = 0;
  WaitUntil([&] {
    count = CountPixels(desk_->Screenshot(label), region, colour);
    return count >= least;
  });
  return count;
}

bool Journey::CalvexEnded(int* exit_code) {
  const std::optional<int> status = calvex_->WaitForExit(kPatience);
  if (status) *exit_code = *status;
  return status.has_value();
}

bool Journey::NoCalvexLeft() {
  // Only copies started with this fixture's data home count, so other runs' copies do not.
  return ProcessesOf(CALVEX_BINARY, "XDG_DATA_HOME=" + data_home_.string()).empty();
}

}  // namespace journeys
