/*
 * Turns the words after the program's name into an Arguments value, reading them in the GNU
 * manner. A Reader walks the words once and sorts each into one of four kinds: an operand, one of
 * Calvex's long options from kOptions, or one of Qt's window options from kQtOptions, whose value
 * word it skips. The first usage error found is kept and ends the walk, and help and version end
 * it too. When the walk ends cleanly, Check applies the rules between options and turns the
 * operands into assignments or standard input. HelpText is the fixed text for --help.
 */
#include "app/arguments.h"

#include <algorithm>
#include <array>

namespace calvex {

namespace {

// How an option gets its value: none, a required one, or one taken from the next word if any word
// remains.
enum class Takes { kNothing, kValue, kOptionalValue };

// Calvex's own options; each is written with two dashes.
struct Option {
  std::string_view name;
  Takes takes;
};
// Only the two-dash form is accepted for these; -h and -v are handled in Read before this table is
// looked at.
constexpr std::array<Option, 8> kOptions = {{
    {"help", Takes::kNothing},
    {"version", Takes::kNothing},
    {"list", Takes::kNothing},
    {"compute", Takes::kValue},
    {"solve", Takes::kValue},
    {"result", Takes::kValue},
    // Without an expression, standard input holds the expressions.
    {"eval", Takes::kOptionalValue},
    {"steps", Takes::kNothing},
}};

// Qt's own options, for the windows: written with one dash or two, as Qt takes them.
struct QtOption {
  std::string_view name;
  bool takes_value;
};
// A true takes_value means the next word is skipped as the option's value; command_line.cpp holds
// a matching list of these seventeen for Qt's parser.
constexpr std::array<QtOption, 17> kQtOptions = {{
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"display", true},         {"geometry", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"style", true},           {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
}};

// Quoted("-x") gives "'-x'", the form every message here uses for a word.
std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// Read is meant for one call, since it moves its result out; words_ refers to the caller's vector,
// which must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::vector<std::string_view>& words) : words_(words) {}

  Arguments Read() {
    bool options_end = false;
    // next_ is shared with ReadOption and TakeValue, which advance it past a value word; the loop
    // stops as soon as Done holds, so words after --help, --version or the first error are never
    // looked at.
    for (next_ = 0; next_ < words_.size() && !Done();) {
      const std::string_view word = words_[next_++];
      // A lone "-" is an operand, as is every word after "--": "--eval 1+1 -- --steps" leaves
      // --steps as an operand, which Check refuses.
      if (options_end || word == "-" || !word.starts_with('-')) {
        operands_.emplace_back(word);
      } else if (word == "--") {
        options_end = true;
      } else if (word == "-h") {
        arguments_.command = Command::kHelp;
      } else if (word == "-v") {
        arguments_.command = Command::kVersion;
      } else {
        ReadOption(word);
      }
    }
    // Help and version skip Check, so "--steps --help" prints the help rather than a usage error.
    if (!Done()) Check();
    return std::move(arguments_);
  }

 private:
  bool Done() const {
    return !arguments_.usage_error.empty() || arguments_.command == Command::kHelp ||
           arguments_.command == Command::kVersion;
  }
  void Refuse(std::string text) {
    // Only the first refusal is kept; through Done it also ends the walk.
    if (arguments_.usage_error.empty()) arguments_.usage_error = std::move(text);
  }

  void ReadOption(std::string_view word) {
    const bool long_form = word.starts_with("--");
    const std::string_view body = word.substr(long_form ? 2 : 1);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    // A value joined with "=", when there is one.
    const bool has_joined = equals != std::string_view::npos;
    const std::string_view joined = has_joined ? body.substr(equals + 1) : std::string_view();
    // Qt's options are matched against the whole body, with one dash or two: "-platform" and
    // "--platform" match, while "-platform=xcb" does not and falls to the refusals below as an
    // unrecognized option.
    const auto qt = std::find_if(kQtOptions.begin(), kQtOptions.end(),
                                 [&](const QtOption& o) { return o.name == body; });
    if (qt != kQtOptions.end()) {
      // Only the first Qt option is remembered, for Check's message when a command is given as
      // well.
      if (qt_option_.empty()) qt_option_ = word;
      if (qt->takes_value) TakeValue(word);
      return;
    }
    const auto own = std::find_if(kOptions.begin(), kOptions.end(),
                                  [&](const Option& o) { return o.name == name; });
    // Calvex's options need two dashes, so "-list" is refused although list is in kOptions; a
    // two-character word such as "-x" gets the short-option message, any other word the long one,
    // e.g. "--frobnicate" gives unrecognized option '--frobnicate'.
    if (!long_form || own == kOptions.end()) {
      if (!long_form && word.size() == 2) return Refuse("invalid option -- '" + std::string(body) + "'");
      return Refuse("unrecognized option " + Quoted(word));
    }
    const std::string option = "--" + std::string(name);
    if (own->takes == Takes::kNothing && has_joined) {
      return Refuse("option " + Quoted(option) + " doesn't allow an argument");
    }
    std::optional<std::string> value;
    if (has_joined) {
      value = std::string(joined);
    } else if (own->takes != Takes::kNothing) {
      // The next word is taken whatever it looks like: "--eval -2+3" evaluates -2+3, and "--eval
      // -" gives "-", which Check turns into reading standard input; --eval has no value only when
      // it is the last word.
      if (next_ < words_.size()) {
        value = std::string(words_[next_++]);
      } else if (own->takes == Takes::kValue) {
        return Refuse("option " + Quoted(option) + " requires an argument");
      }
    }
    if (name == "help") {
      arguments_.command = Command::kHelp;
    } else if (name == "version") {
      arguments_.command = Command::kVersion;
    } else if (name == "steps") {
      arguments_.steps = true;
    } else if (name == "solve" || name == "result") {
      std::optional<std::string>& slot = name == "solve" ? arguments_.solve_for : arguments_.result;
      // Each of --solve and --result may be given once; a second one is refused, not overwritten.
      if (slot) return Refuse("option " + Quoted(option) + " given twice");
      slot = std::move(value);
    } else {
      // Only list, compute and eval reach this branch, and each is a command, of which SetCommand
      // allows one.
      SetCommand(option, name == "list"      ? Command::kList
                         : name == "compute" ? Command::kCompute
                                             : Command::kEval);
      // value is set here, because a --compute without a value returned above.
      if (name == "compute") arguments_.entry = std::move(*value);
      if (name == "eval") arguments_.expression = std::move(value);
    }
  }

  void TakeValue(std::string_view word) {
    if (next_ < words_.size()) {
      ++next_;
    } else {
      Refuse("option " + Quoted(word) + " requires an argument");
    }
  }

  void SetCommand(const std::string& option, Command command) {
    // command_option_ holds the "--name" form, so "--eval=1 --eval 2" counts as given twice.
    if (command_option_ == option) return Refuse("option " + Quoted(option) + " given twice");
    if (!command_option_.empty()) {
      return Refuse(command_option_ + " and " + option + " cannot be used together");
    }
    command_option_ = option;
    arguments_.command = command;
  }

  // What only makes sense with another option, and the operands.
  void Check() {
    const Command command = arguments_.command;
    // The order of these tests decides the message: "--result 3" alone meets the --result rule
    // before either --solve rule.
    if (arguments_.steps && command != Command::kEval) {
      return Refuse("--steps works only with --eval");
    }
    if (arguments_.result && !arguments_.solve_for) {
      return Refuse("--result works only with --solve");
    }
    if (arguments_.solve_for && command != Command::kCompute) {
      return Refuse("--solve works only with --compute");
    }
    if (arguments_.solve_for && !arguments_.result) {
      return Refuse("--solve needs --result, the result wanted");
    }
    // kWindows means no command option was read, so Qt's options pass only for a start of the
    // windows; the value words they skipped never became operands.
    if (!qt_option_.empty() && command != Command::kWindows) {
      return Refuse("option " + Quoted(qt_option_) + " works only when the windows start");
    }
    // "--eval -" becomes no expression with from_input set; an --eval that was the last word has
    // no expression and from_input false, leaving that choice to the caller.
    if (command == Command::kEval && arguments_.expression == "-") {
      arguments_.expression.reset();
      arguments_.from_input = true;
    }
    for (const std::string& operand : operands_) {
      // Only --compute takes operands; for any other command the first operand is refused, e.g.
      // "--eval 1 + 1" takes 1 as the expression and refuses '+'.
      if (command != Command::kCompute) return Refuse("extra operand " + Quoted(operand));
      if (operand == "-") {
        if (arguments_.solve_for) {
          return Refuse("'-' works only with --eval or with --compute without --solve");
        }
        // At most one "-" is accepted.
        if (arguments_.from_input) return Refuse("extra operand '-'");
        arguments_.from_input = true;
        continue;
      }
      const std::size_t equals = operand.find('=');
      // The '=' must be present and not first: "r=2" and "r = 3" pass whole, "=2" and "extra" are
      // refused, and "r=" passes here.
      if (equals == 0 || equals == std::string::npos) {
        return Refuse(Quoted(operand) + " is not name=value");
      }
      arguments_.assignments.push_back(operand);
    }
  }

  // Words and joined values are string_views into the caller's vector; they become strings before
  // they are stored.
  const std::vector<std::string_view>& words_;
  std::size_t next_ = 0;
  Arguments arguments_;
  std::vector<std::string> operands_;
  std::string command_option_;  // the option of the command, as written
  std::string qt_option_;       // the first of Qt's options, as written
};

}  // namespace

// The Reader lives only for this call, so its reference to words cannot outlive them.
Arguments ReadArguments(const std::vector<std::string_view>& words) { return Reader(words).Read(); }

std::string HelpText() {
  // A literal: nothing derives it from kOptions, so an option added there needs its line here too.
  return R"(Usage: calvex [OPTION]...
  or:  calvex --list
  or:  calvex --compute=ENTRY [NAME=VALUE]... [-]
  or:  calvex --compute=ENTRY --solve=NAME --result=NUMBER [NAME=VALUE]...
  or:  calvex --eval=EXPRESSION [--steps]
  or:  calvex --eval [-] [--steps]
Builds, stores and computes arithmetic equations in a library of up to fifteen.
Without an option, starts the windows. The library is kept in Calvex/ in the XDG
data home; the options below read it and never write it.

  -h, --help             print this help and exit
  -v, --version          print the version and exit
      --list             print the library's entries: number, name and equation,
                           separated by tabs
      --compute=ENTRY    compute the entry named or numbered ENTRY with each of its
                           variables given as NAME=VALUE; with "-", the values of
                           the others come from standard input, a line of them,
                           in the order of the entry's variables, per result
      --solve=NAME       with --compute: find the value of the variable NAME for
      --result=NUMBER      which the entry computes NUMBER
      --eval=EXPRESSION  evaluate EXPRESSION as the simplify window does; without
                           it, or with "-", evaluate each line of standard input
      --steps            with --eval: print every step, as GROUP = ANSWER

Exit status: 0 when everything was computed, 1 when anything failed (a usage
error, an error result, a line of standard input that failed), 2 when --solve
found no value that gives NUMBER exactly and printed the closest.
See calvex(1).
)";
}

}  // namespace calvex
