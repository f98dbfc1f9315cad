#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/journeys/desktop.h"
#include "tests/journeys/layout.h"
#include "tests/journeys/process.h"

namespace journeys {

// One library entry's four texts.
struct Entry {
  std::string title;
  std::string formula;
  std::string variables;  // lines separated by CR LF
  std::string description;
  // The record as the program writes it: four blank-padded fields and two zero bytes.
  std::string Bytes() const;
};
inline constexpr std::size_t kRecordSize = 212;
// The free slot a deletion leaves at the end of the library.
inline const std::string kEmptyRecord(kRecordSize, '\0');

// The wizard's worked example «(((12 * 11) + 18) / 14)» as stored with letters for its numbers.
inline const Entry kWorkedExample{"Worked example", "(((a * b) + c) / d)",
                                  "a = \r\nb = \r\nc = \r\nd = ", "Twelve elevens"};

// A fixture for one journey: its own X display, a temporary data home, Calvex started from the
// build, and on failure the screenshots and logs kept in the build folder.
class Journey : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts Calvex, with these variables added to its environment, and waits for its frame to show;
  // the test fails when it does not.
  void StartCalvex(const EnvChanges& extra = {});
  // Starts another copy of Calvex on the same data home and display, and waits for it to end.
  std::optional<int> RunSecondCopy();

  std::filesystem::path DataFolder() const { return data_home_ / "Calvex"; }
  // Writes the library file with these records, as an earlier run would have left it.
  void SeedLibrary(const std::string& bytes);
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> ReadDataFile(const std::string& name) const;
  // Waits until the file holds exactly these bytes; the last bytes read go to last.
  bool WaitForDataFile(const std::string& name, const std::string& want, std::string* last);
  bool WaitForNoDataFile(const std::string& name);

  // The frame's current rectangle on the screen, and the top-left of its child area.
  QRect FrameRect();
  QPoint ChildOrigin();
  QPoint InFrame(const Spot& spot) { return Aim(FrameRect().topLeft(), spot); }
  QPoint InChild(const Spot& spot) { return Aim(ChildOrigin(), spot); }

  // Waits for one of Calvex's borderless dialogs of this size in twips, shown in the middle of the
  // screen; nothing when none shows.
  std::optional<WindowBox> WaitForDialog(int width_twips, int height_twips);

  // Reads a text box as a person would copy it: click into it, select all, copy, and paste the
  // clipboard; waits until it reads want and returns what it read last.
  std::string ReadBox(QPoint box, const std::string& want);
  // Replaces a text box's text by typing.
  void Retype(QPoint box, const std::string& text);

  // Waits until the screen region holds at least `least` pixels of the colour; returns the count
  // last seen.
  int WaitForColour(const QRect& region, QRgb colour, int least, const std::string& label);

  // Whether Calvex has ended (within the patience), and no copy of it runs on this data home.
  bool CalvexEnded(int* exit_code);
  bool CalvexRunning() { return calvex_ && calvex_->Running(); }
  bool NoCalvexLeft();

  Desktop& desk() { return *desk_; }
  WindowId FrameId() const { return frame_id_; }

  // Made by a journey that watches the requests to the window manager; closed before the
  // display stops.
  std::unique_ptr<WindowManagerRequests> wm_requests_;

 private:
  EnvChanges CalvexEnv() const;
  void KeepArtifacts();

  std::filesystem::path work_;
  std::filesystem::path data_home_;
  std::filesystem::path artifacts_;
  std::unique_ptr<XServer> x_;
  std::unique_ptr<Desktop> desk_;
  std::unique_ptr<ChildProcess> calvex_;
  WindowId frame_id_ = 0;
};

}  // namespace journeys
