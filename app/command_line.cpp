/*
 * Reads the command line with Qt's QCommandLineParser before any application object exists, and
 * runs the shell commands at once. ReadCommandLine declares Calvex's options and Qt's window
 * options, the latter hidden from the help, and then parses. It checks help, version, list,
 * compute and eval in that order: the first one set is printed or run, and its exit status goes
 * into the CommandLine. When none is set and no operand is left, no status is returned, and
 * CheckForDisplay then decides whether the windows have anywhere to show.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <cstdio>

#include "app/library_commands.h"

namespace calvex {

namespace {

// From the CALVEX_VERSION macro, which must be defined when compiling for this line to build.
constexpr char kVersion[] = CALVEX_VERSION;

// Qt's own options, which the application object reads and removes later: the parser takes them
// here so that they are not refused as unknown. Each takes a value unless marked.
constexpr struct {
  // A name that takes a value gets a value name in the loop below, which is what makes the parser
  // take the next word as its value.
  const char* name;
  bool takes_value;
} kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"display", true},         {"geometry", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"style", true},           {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// Converts to the locale's 8-bit encoding and flushes at once, so nothing stays buffered when the
// function returns.
void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

// qEnvironmentVariableIsEmpty is true for an unset variable and for one set to nothing, so
// "DISPLAY=" counts as unset.
bool EnvironmentSet(const char* name) { return !qEnvironmentVariableIsEmpty(name); }

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Builds, stores and computes arithmetic equations in a library of up to fifteen.\n"
      "The library is kept in Calvex/ in the XDG data home; see calvex(1)."));
  // Qt's options are written with one dash and a whole word, as in -platform xcb.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Qt's own help option would also offer --help-all, a list of Qt's options: the help is
  // Calvex's alone.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  // The library and the engine from a shell; none of these opens a window or needs a display.
  const QCommandLineOption list(
      QStringLiteral("list"),
      QStringLiteral("Lists the library's entries: number, name, equation."));
  const QCommandLineOption compute(
      QStringLiteral("compute"),
      QStringLiteral("Computes a stored entry, given by name or number, with its variables given "
                     "as name=value arguments."),
      QStringLiteral("entry"));
  const QCommandLineOption solve(
      QStringLiteral("solve"),
      QStringLiteral("With --compute: finds this variable's value for the result of --result."),
      QStringLiteral("variable"));
  const QCommandLineOption wanted(QStringLiteral("result"),
                                  QStringLiteral("The result --solve looks for."),
                                  QStringLiteral("number"));
  const QCommandLineOption eval(
      QStringLiteral("eval"),
      QStringLiteral("Evaluates an expression as the simplify window does and prints its value."),
      QStringLiteral("expression"));
  const QCommandLineOption steps(QStringLiteral("steps"),
                                 QStringLiteral("With --eval: prints every step, group = answer."));
  // The options given a value name (compute, solve, result, eval) require a value, so here --eval
  // cannot be given without one.
  parser.addOptions({list, compute, solve, wanted, eval, steps});
  parser.addPositionalArgument(QStringLiteral("name=value"),
                               QStringLiteral("A variable's value, for --compute."),
                               QStringLiteral("[name=value...]"));
  // With a value name, "-platform xcb" consumes xcb, so it is left as no positional argument.
  for (const auto& qt : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qt.name));
    if (qt.takes_value) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  CommandLine result;
  // A parse error, such as an unknown option or a missing value, is told in the parser's own
  // wording, with status 1.
  if (!parser.parse(arguments)) {
    Print(stderr, QStringLiteral("calvex: %1\nTry 'calvex --help'.\n").arg(parser.errorText()));
    result.exit_status = 1;
    return result;
  }
  if (parser.isSet(help)) {
    // The usage line names the program as users start it, whatever path started it.
    QString text = parser.helpText();
    // The program name is the text between "Usage: " and the next space, seven being the length of
    // "Usage: "; a start as /opt/bin/calvex has the whole path replaced by calvex.
    const qsizetype name = text.indexOf(QLatin1String("Usage: ")) + 7;
    text.replace(name, text.indexOf(QLatin1Char(' '), name) - name, QStringLiteral("calvex"));
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    Print(stdout, text);
    result.exit_status = 0;
    return result;
  }
  if (parser.isSet(version)) {
    Print(stdout, QStringLiteral("calvex %1\n").arg(QLatin1String(kVersion)));
    result.exit_status = 0;
    return result;
  }
  // From here the first option set decides and the rest are not looked at: with both --list and
  // --eval, only the list is printed.
  if (parser.isSet(list)) {
    result.exit_status = ListEntries();
    return result;
  }
  if (parser.isSet(compute)) {
    // Gives nullopt for an option not given, so ComputeEntry can tell an absent --solve from an
    // empty one.
    const auto optional_value = [&](const QCommandLineOption& option) -> std::optional<QString> {
      if (!parser.isSet(option)) return std::nullopt;
      return parser.value(option);
    };
    // Every positional argument is passed on to ComputeEntry as an assignment; nothing here checks
    // its form.
    result.exit_status = ComputeEntry(parser.value(compute), parser.positionalArguments(),
                                      optional_value(solve), optional_value(wanted));
    return result;
  }
  if (parser.isSet(eval)) {
    result.exit_status = EvaluateExpression(parser.value(eval), parser.isSet(steps));
    return result;
  }
  // Reached only when no command is set; the message names the first operand.
  if (!parser.positionalArguments().isEmpty()) {
    Print(stderr, QStringLiteral("calvex: unexpected argument '%1'\nTry 'calvex --help'.\n")
                      .arg(parser.positionalArguments().first()));
    result.exit_status = 1;
    return result;
  }
  // Only the -platform argument is recorded; QT_QPA_PLATFORM is looked at in CheckForDisplay.
  result.names_platform = parser.isSet(QStringLiteral("platform"));
  return result;
}

std::optional<int> CheckForDisplay(const CommandLine& command_line) {
  // Any one of these is enough, each counting only when set to something not empty.
  if (command_line.names_platform || EnvironmentSet("QT_QPA_PLATFORM") ||
      EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY")) {
    return std::nullopt;
  }
  Print(stderr, QStringLiteral("calvex: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                               "run it in a graphical session\n"));
  return 1;
}

}  // namespace calvex
