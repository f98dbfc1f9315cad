#pragma once

#include <QStringList>
#include <optional>

namespace calvex {

// What the command line asks of this start.
struct CommandLine {
  // Set when the program is done before any window (help, version, a wrong argument): the exit
  // status to end with.
  std::optional<int> exit_status;
  // Whether the arguments name a window-system platform (Qt's -platform), which then needs no
  // display from the environment.
  bool names_platform = false;
};

// Reads the program's arguments (the first is the program itself) before any application object
// exists; prints the help, the version or what is wrong with them.
CommandLine ReadCommandLine(const QStringList& arguments);

// Returns the exit status when the windows would have nowhere to show: no platform named by the
// arguments or QT_QPA_PLATFORM, and neither DISPLAY nor WAYLAND_DISPLAY set. Prints why.
std::optional<int> CheckForDisplay(const CommandLine& command_line);

}  // namespace calvex
