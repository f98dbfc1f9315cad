#pragma once

#include <QString>
#include <span>

// Example libraries the pictures and the documentation show, and the command line run on them.
namespace calvex::example {

struct Entry {
  const char* title;
  const char* formula;
  const char* variables;  // one line per variable, separated by "\r\n" as the library keeps them
  const char* description;
};

// The library the README shows, in its pictures and in its commands (entry 1 first).
inline constexpr Entry kReadmeLibrary[] = {
    {"Circle area", "3.1416 * r ^ 2", "r = radius", "Area of a circle"},
    {"Cone volume", "3.1416 * r ^ 2 * h / 3", "r = radius of the base\r\nh = height",
     "Volume of a cone"},
    {"Fuel cost", "d / 100 * l * p", "d = distance in km\r\nl = litres per 100 km\r\np = price",
     "What a journey costs in fuel"},
    {"Ohm's law", "V / R", "V = volts\r\nR = ohms", "Current through a resistor"},
};

// Writes a library of these entries, and the first-run marker, into the data folder under this
// data home, replacing what was there.
void WriteLibrary(const QString& data_home, std::span<const Entry> entries);

struct ShellOutcome {
  int status = -1;  // -1 when the command was stopped or crashed
  QString output;   // standard output and error, in the order written
};

// Runs a command line with bash as a user would in a terminal without a display, with the
// program `calvex` first on the PATH and `data_home` as the data home. A command still running
// after a minute is stopped.
ShellOutcome RunInShell(const QString& line, const QString& calvex, const QString& data_home);

}  // namespace calvex::example
