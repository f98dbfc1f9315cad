#include "app/evaluate.h"

#include <errno.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/arguments.h"
#include "app/input_lines.h"
#include "app/messages.h"
#include "app/output.h"
#include "engine/engine.h"
#include "engine/steps.h"

namespace calvex {

namespace {

bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

class Evaluator {
 public:
  Evaluator(Output& out, bool steps) : out_(out), steps_(steps) {}

  // Evaluates one expression; a failure is told as "calvex: CONTEXT: what" and returns false.
  bool Evaluate(std::string_view text, const std::string& context) {
    if (Blank(text)) return Fail(context, "empty expression");
    // The characters and the brackets are checked first, so that the steps meet neither.
    if (auto refused = RefusedCharacter(text)) return Fail(context, *refused);
    if (auto unpaired = UnpairedBracket(text)) return Fail(context, *unpaired);
    std::string failed_answer;
    GroupStepper stepper(text, [&](const std::string& group) {
      std::string answer = engine_.EncodeAndEvaluate(group);
      try {
        return StrictNumber(answer);
      } catch (...) {
        failed_answer = std::move(answer);
        throw;
      }
    });
    while (stepper.Next(step_)) {
      if (!steps_) continue;
      out_.Put(step_.group);
      out_.Put(" = ");
      out_.Put(step_.answer);
      out_.Put('\n');
    }
    if (!stepper.FailedGroup().empty()) {
      // With the steps listed, the group after the last of them is named.
      return Fail(context, Explained(failed_answer) +
                               (steps_ ? " in " + Shown(stepper.FailedGroup()) : std::string()));
    }
    if (!steps_) {
      out_.Put(step_.answer);
      out_.Put('\n');
    }
    return true;
  }

 private:
  bool Fail(const std::string& context, std::string_view what) {
    Complain(out_, context.empty() ? std::string(what) : context + ": " + std::string(what));
    return false;
  }

  Output& out_;
  bool steps_;
  Engine engine_;
  GroupStep step_;
};

}  // namespace

int EvaluateCommand(const Arguments& arguments, Output& out) {
  Evaluator evaluator(out, arguments.steps);
  if (arguments.expression) {
    const std::string& text = *arguments.expression;
    // An empty expression is most often an unset shell variable: said without quotes around it.
    return evaluator.Evaluate(text, Blank(text) ? std::string() : Quoted(text)) ? 0 : 1;
  }
  // One expression a line; blank lines are passed over, as bc does.
  InputLines lines(out);
  int status = 0;
  std::string_view line;
  while (!out.Failed() && lines.Next(line)) {
    if (Blank(line)) continue;
    if (!evaluator.Evaluate(line, "line " + std::to_string(lines.Number()))) status = 1;
  }
  if (lines.Error() != 0) {
    Complain(out, std::string("standard input: ") + std::strerror(lines.Error()));
    status = 1;
  }
  return status;
}

}  // namespace calvex
