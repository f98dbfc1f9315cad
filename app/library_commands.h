#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace calvex {

// The library and the engine from a shell: each prints the texts the windows show on standard
// output and what went wrong on standard error, and returns the exit status (0 on success). The
// library file is only read, never written, and whole at once: a save of a running Calvex replaces
// it atomically, so it is read either before or after.

// Prints the library's entries, one a line: number, name and equation, separated by tabs.
int ListEntries();

// Computes the stored entry named or numbered `entry` as the variable-entry dialog does, its
// variables given as name=value; prints the result box's text. With `solve_for`, finds that
// variable for the wanted `result` instead and prints "name = value".
int ComputeEntry(const QString& entry, const QStringList& assignments,
                 const std::optional<QString>& solve_for, const std::optional<QString>& result);

// Evaluates an expression as the simplify window does (function names as written, degrees) and
// prints its value as the last step shows it; with `steps`, prints every step as
// "group = answer", one a line.
int EvaluateExpression(const QString& expression, bool steps);

}  // namespace calvex
