#pragma once

namespace calvex {

struct Arguments;
class Output;

// --eval: evaluates the expression, or each line of standard input, as the simplify window does
// (function names as written, degrees, group by group) and prints the value as the last step
// shows it, or every step as "group = answer" with --steps. Returns the exit status: 1 when an
// expression failed (its message is on standard error; the lines after it are still evaluated).
int EvaluateCommand(const Arguments& arguments, Output& out);

}  // namespace calvex
