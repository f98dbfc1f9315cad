#pragma once

namespace calvex {

struct Arguments;
class Output;

// The library from a shell: each prints the texts the windows show and returns the exit status.
// The library file is only read, never written, and no more of it than its fifteen records: a
// save of a running Calvex replaces it atomically, so it is read either before or after.

// --list: prints the library's entries, one a line: number, name and equation, separated by tabs.
int ListEntries(Output& out);

// --compute: computes the stored entry named or numbered in `arguments` as the variable-entry
// dialog does, its variables given as name=value (or, with "-", a line of values from standard
// input for each result); prints the result box's text. With --solve, finds that variable for the
// wanted result instead and prints "name = value"; the status is then 2 when no value gives the
// result exactly and the closest was printed.
int ComputeEntry(const Arguments& arguments, Output& out);

}  // namespace calvex
