// The built program started as from a terminal or a script with no graphical session: what it
// prints, how it ends, that it ends before touching the data folder, and that it never writes the
// library.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <utility>

namespace {

// How the program is started: its arguments, what its standard input holds (a pipe that is
// closed after it, empty unless given), or a file it reads instead (a terminal), and a file its
// standard output goes to instead of a pipe.
struct Start {
  QStringList arguments = {};
  QByteArray input = {};
  QString input_file = {};
  QString output_file = {};
  QStringList environment = {};  // NAME=value entries added
};

struct Outcome {
  int status = -1;
  QString out;
  QString err;
};

QProcessEnvironment Environment(const QString& data_home, const QStringList& extra) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), data_home);
  for (const QString& entry : extra) {
    environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
  }
  return environment;
}

// Runs the program with no display and the given data home.
Outcome RunCalvex(const Start& start, const QString& data_home) {
  QProcess process;
  process.setProcessEnvironment(Environment(data_home, start.environment));
  if (!start.input_file.isEmpty()) process.setStandardInputFile(start.input_file);
  if (!start.output_file.isEmpty()) process.setStandardOutputFile(start.output_file);
  process.start(QStringLiteral(CALVEX_BINARY), start.arguments);
  if (start.input_file.isEmpty()) {
    process.write(start.input);
    process.closeWriteChannel();
  }
  Outcome outcome;
  // A program that opened its window or waits for more input would run on: it is stopped and
  // the case fails.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    outcome.err = QStringLiteral("(still running: stopped)");
    return outcome;
  }
  if (process.exitStatus() == QProcess::NormalExit) outcome.status = process.exitCode();
  outcome.out = QString::fromUtf8(process.readAllStandardOutput());
  outcome.err = QString::fromUtf8(process.readAllStandardError());
  return outcome;
}

Outcome RunCalvex(const QStringList& arguments, const QStringList& environment,
                  const QString& data_home) {
  return RunCalvex(Start{arguments, {}, {}, {}, environment}, data_home);
}

// Runs a bash script with the program's path as $0, with no display and the given data home.
Outcome RunInShell(const char* script, const QString& data_home) {
  QProcess shell;
  shell.setProcessEnvironment(Environment(data_home, {}));
  shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromUtf8(script),
                                       QStringLiteral(CALVEX_BINARY)});
  shell.closeWriteChannel();
  Outcome outcome;
  if (!shell.waitForFinished(60000)) return outcome;
  outcome.status = shell.exitCode();
  outcome.out = QString::fromUtf8(shell.readAllStandardOutput());
  outcome.err = QString::fromUtf8(shell.readAllStandardError());
  return outcome;
}

const QString kHelpStart = QStringLiteral("Usage: calvex [OPTION]...\n");
const QString kTryHelp = QStringLiteral("Try 'calvex --help'.\n");

// Help and version print and end at once, with or without a display; a wrong argument says what
// is wrong and ends with status 1; a start with nowhere to show a window says so in one line.
TEST(CommandLineTest, EndsBeforeAnyWindowWithItsAnswer) {
  const struct {
    const char* name;
    QStringList arguments;
    QStringList environment;
    int status;
    QString out_start;  // what standard output starts with
    QString err;        // standard error, whole
  } cases[] = {
      {"--help", {"--help"}, {}, 0, kHelpStart, ""},
      {"-h", {"-h"}, {}, 0, kHelpStart, ""},
      {"--help with a platform", {"--help"}, {"QT_QPA_PLATFORM=offscreen"}, 0, kHelpStart, ""},
      {"--version", {"--version"}, {}, 0, "calvex " CALVEX_VERSION "\n", ""},
      {"-v", {"-v"}, {}, 0, "calvex " CALVEX_VERSION "\n", ""},
      {"--version with a platform",
       {"--version"},
       {"QT_QPA_PLATFORM=offscreen"},
       0,
       "calvex " CALVEX_VERSION "\n",
       ""},
      {"unknown option",
       {"--frobnicate"},
       {},
       1,
       "",
       "calvex: unrecognized option '--frobnicate'\n" + kTryHelp},
      {"unknown option with a platform",
       {"--frobnicate"},
       {"QT_QPA_PLATFORM=offscreen"},
       1,
       "",
       "calvex: unrecognized option '--frobnicate'\n" + kTryHelp},
      {"unknown short option", {"-x"}, {}, 1, "", "calvex: invalid option -- 'x'\n" + kTryHelp},
      {"Qt's option without its value",
       {"-platform"},
       {},
       1,
       "",
       "calvex: option '-platform' requires an argument\n" + kTryHelp},
      {"an argument",
       {"library.txt"},
       {},
       1,
       "",
       "calvex: extra operand 'library.txt'\n" + kTryHelp},
      {"no display",
       {},
       {},
       1,
       "",
       "calvex: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it in a "
       "graphical session\n"},
      {"empty display variables",
       {},
       {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
       1,
       "",
       "calvex: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it in a "
       "graphical session\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const Outcome outcome = RunCalvex(c.arguments, c.environment, home.path());
    EXPECT_EQ(outcome.status, c.status);
    if (c.out_start.isEmpty()) {
      EXPECT_EQ(outcome.out.toStdString(), "");
    } else {
      EXPECT_TRUE(outcome.out.startsWith(c.out_start)) << outcome.out.toStdString();
    }
    EXPECT_EQ(outcome.err.toStdString(), c.err.toStdString());
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("Calvex"))).exists())
        << "the program went on to make its data folder";
  }
}

// The help names every option a user may give, and none of Qt's own, and ends its last line.
TEST(CommandLineTest, HelpListsTheOptions) {
  QTemporaryDir home;
  const Outcome outcome = RunCalvex({QStringLiteral("--help")}, {}, home.path());
  for (const char* option : {"-h, --help", "-v, --version", "--list", "--compute=ENTRY",
                             "--solve=NAME", "--result=NUMBER", "--eval=EXPRESSION", "--steps"}) {
    SCOPED_TRACE(option);
    EXPECT_TRUE(outcome.out.contains(QLatin1String(option))) << outcome.out.toStdString();
  }
  for (const char* absent : {"platform", "help-all"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(outcome.out.contains(QLatin1String(absent))) << outcome.out.toStdString();
  }
  EXPECT_TRUE(outcome.out.endsWith(QLatin1Char('\n')));
}

// A library record's 212 bytes: four blank-padded fields and two zero bytes.
QByteArray Record(const char* title, const char* formula, const char* variables,
                  const char* description) {
  QByteArray record;
  for (const auto& [text, width] : {std::pair{title, 50}, std::pair{formula, 50},
                                    std::pair{variables, 80}, std::pair{description, 30}}) {
    record += QByteArray(text).leftJustified(width, ' ', true);
  }
  return record + QByteArray(2, '\0');
}

// A data home holding a fixture library: entries 1, 3 and 4, a free record between them.
class FixtureLibrary {
 public:
  FixtureLibrary()
      : bytes_(Record("Circle area", "3.1416 * r ^ 2", "r = radius", "pi r r") +
               QByteArray(212, '\0') +
               Record("Mean", "(a + b) / 2", "a = first\r\nb = second", "") +
               Record("Square", "x ^ 2", "x = side\r\nk = unused", "")) {
    EXPECT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("Calvex")));
    QFile file(Path());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes_);
  }
  QString Home() const { return home_.path(); }
  QString Path() const { return home_.filePath(QStringLiteral("Calvex/evate.txt")); }
  // Checks that the library is byte for byte as it was and that nothing joined it.
  void ExpectUnchanged() const {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes_) << "the library was written";
    EXPECT_EQ(QDir(home_.filePath(QStringLiteral("Calvex"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("evate.txt")});
  }

 private:
  QTemporaryDir home_;
  QByteArray bytes_;
};

struct ShellCase {
  const char* name;
  Start start;
  int status;
  QString out;
  QString err;
};

void ExpectOutcomes(const FixtureLibrary& library, std::initializer_list<ShellCase> cases) {
  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunCalvex(c.start, library.Home());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out.toStdString(), c.out.toStdString());
    EXPECT_EQ(outcome.err.toStdString(), c.err.toStdString());
  }
  library.ExpectUnchanged();
}

// The library and the engine from a shell, with no display: the texts the windows show on
// standard output, errors on standard error with status 1, and the library left as it was.
TEST(CommandLineTest, UsesTheLibraryFromAShell) {
  const FixtureLibrary library;
  ExpectOutcomes(
      library,
      {
          {"list",
           {{"--list"}},
           0,
           "1\tCircle area\t3.1416 * r ^ 2\n3\tMean\t(a + b) / 2\n4\tSquare\tx ^ 2\n",
           ""},
          {"compute by name", {{"--compute", "Circle area", "r=2"}}, 0, "12.5664\n", ""},
          {"compute by number", {{"--compute", "3", "b = 4", "a=2"}}, 0, "3\n", ""},
          {"compute, the entry joined to its option",
           {{"--compute=Circle area", "r=2"}},
           0,
           "12.5664\n",
           ""},
          {"an entry's variable line that its equation does not use still takes a value",
           {{"--compute", "Square", "x=3", "k=1"}},
           0,
           "9\n",
           ""},
          {"solve", {{"--compute", "1", "--solve", "r", "--result", "12.5664"}}, 0, "r = 2\n",
           "calvex: r = 2 gives 12.5664, and so does r = -2.\n"},
          {"eval", {{"--eval", "(1+1)*3"}}, 0, "6\n", ""},
          {"eval, the expression joined to its option", {{"--eval=-2+3"}}, 0, "1\n", ""},
          {"eval of a negative number", {{"--eval", "-2+3"}}, 0, "1\n", ""},
          {"eval with steps", {{"--eval", "(1+1)*3", "--steps"}}, 0, "(1+1) = 2\n(2*3) = 6\n", ""},
          {"options after --", {{"--eval", "1+1", "--", "--steps"}}, 1, "",
           "calvex: extra operand '--steps'\n" + kTryHelp},
      });
}

// Every word the program is given is used or refused: a usage error names it, says to try
// --help and ends with status 1; an option that only changes another is refused without it.
TEST(CommandLineTest, RefusesEveryWordItDoesNotUse) {
  const FixtureLibrary library;
  ExpectOutcomes(
      library,
      {
          {"an unquoted expression", {{"--eval", "1", "+", "1"}}, 1, "",
           "calvex: extra operand '+'\n" + kTryHelp},
          {"a word after --list", {{"--list", "extra"}}, 1, "",
           "calvex: extra operand 'extra'\n" + kTryHelp},
          {"two commands", {{"--list", "--eval", "1+1"}}, 1, "",
           "calvex: --list and --eval cannot be used together\n" + kTryHelp},
          {"an option given twice", {{"--eval", "1", "--eval", "2"}}, 1, "",
           "calvex: option '--eval' given twice\n" + kTryHelp},
          {"--steps alone", {{"--steps"}}, 1, "",
           "calvex: --steps works only with --eval\n" + kTryHelp},
          {"--steps with --list", {{"--list", "--steps"}}, 1, "",
           "calvex: --steps works only with --eval\n" + kTryHelp},
          {"--solve alone", {{"--solve", "r"}}, 1, "",
           "calvex: --solve works only with --compute\n" + kTryHelp},
          {"--result alone", {{"--result", "3"}}, 1, "",
           "calvex: --result works only with --solve\n" + kTryHelp},
          {"--result without --solve", {{"--compute", "1", "--result", "3", "r=1"}}, 1, "",
           "calvex: --result works only with --solve\n" + kTryHelp},
          {"--solve without --result", {{"--compute", "1", "--solve", "r"}}, 1, "",
           "calvex: --solve needs --result, the result wanted\n" + kTryHelp},
          {"a window option with a command", {{"--list", "-platform", "offscreen"}}, 1, "",
           "calvex: option '-platform' works only when the windows start\n" + kTryHelp},
          {"an option without its value", {{"--compute"}}, 1, "",
           "calvex: option '--compute' requires an argument\n" + kTryHelp},
          {"a value for a flag", {{"--list=all"}}, 1, "",
           "calvex: option '--list' doesn't allow an argument\n" + kTryHelp},
          {"a word that is no name=value", {{"--compute", "1", "r=2", "extra"}}, 1, "",
           "calvex: 'extra' is not name=value\n" + kTryHelp},
          {"a name=value without a name", {{"--compute", "1", "=2"}}, 1, "",
           "calvex: '=2' is not name=value\n" + kTryHelp},
          {"a name that is no variable of the entry", {{"--compute", "1", "r=2", "x=2"}}, 1, "",
           "calvex: 'x=2': Circle area has no variable x (its variables: r)\n" + kTryHelp},
          {"a variable given twice", {{"--compute", "1", "r=2", "r = 3"}}, 1, "",
           "calvex: 'r = 3': r is given twice\n" + kTryHelp},
          {"an empty value", {{"--compute", "1", "r="}}, 1, "",
           "calvex: 'r=': no value for r\n" + kTryHelp},
          {"a missing variable", {{"--compute", "3", "a=2"}}, 1, "",
           "calvex: no value for the variable b\n" + kTryHelp},
          {"solve for a name that is no variable",
           {{"--compute", "1", "--solve", "x", "--result", "1"}}, 1, "",
           "calvex: --solve x: Circle area has no variable x (its variables: r)\n" + kTryHelp},
          {"solve for a variable line the equation does not use",
           {{"--compute", "Square", "--solve", "k", "--result", "1", "x=1"}}, 1, "",
           "calvex: --solve k: k does not occur in the equation of Square\n" + kTryHelp},
          {"a value for the variable solved for",
           {{"--compute", "1", "--solve", "r", "--result", "1", "r=2"}}, 1, "",
           "calvex: 'r=2': r is the variable --solve finds\n" + kTryHelp},
          {"standard input with --solve",
           {{"--compute", "1", "--solve", "r", "--result", "1", "-"}}, 1, "",
           "calvex: '-' works only with --eval or with --compute without --solve\n" + kTryHelp},
          {"no such entry", {{"--compute", "2", "a=1"}}, 1, "",
           "calvex: no entry '2' in the library\n"},
      });
}

// Every error says what was refused, and nothing ends in silence: the engine's texts are
// explained, a refused character is named with its place.
TEST(CommandLineTest, SaysWhatWasRefused) {
  const FixtureLibrary library;
  const QString huge = QStringLiteral("1+").repeated(40) + QStringLiteral(";");
  ExpectOutcomes(
      library,
      {
          {"a letter", {{"--eval", "abc"}}, 1, "",
           "calvex: 'abc': character 'a' at column 1 is not allowed\n"},
          {"a decimal comma", {{"--eval", "1,5+1,25"}}, 1, "",
           "calvex: '1,5+1,25': character ',' at column 2 is not allowed (the decimal point is "
           "'.')\n"},
          {"a refused character inside an open group", {{"--eval", "1+#("}}, 1, "",
           "calvex: '1+#(': character '#' at column 3 is not allowed\n"},
          {"a character of several bytes", {{"--eval", QStringLiteral("2×3")}}, 1, "",
           QStringLiteral("calvex: '2×3': character '×' at column 2 is not allowed\n")},
          {"a long expression is shortened", {{"--eval", huge}}, 1, "",
           "calvex: '" + huge.left(57) + "...': character ';' at column 81 is not allowed\n"},
          {"a letter in a value", {{"--compute", "1", "r=abc"}}, 1, "",
           "calvex: 'r=abc': character 'a' at column 3 is not allowed\n"},
          {"an exponent in a value", {{"--compute", "1", "r=1e3"}}, 1, "",
           "calvex: 'r=1e3': character 'e' at column 4 is not allowed\n"},
          {"a division by zero", {{"--eval", "5/0"}}, 1, "",
           "calvex: '5/0': division by zero (*ERR-DIV)\n"},
          {"a division by zero in a stored entry", {{"--compute", "3", "a=1/0", "b=1"}}, 1, "",
           "calvex: Mean: division by zero (*ERR-DIV)\n"},
          {"an open group", {{"--eval", "(1+2"}}, 1, "",
           "calvex: '(1+2': a '(' has no ')' (Missing  ))\n"},
          {"a close without open", {{"--eval", "1+2)"}}, 1, "",
           "calvex: '1+2)': a ')' has no '(' (Missing  ()\n"},
          {"a sign without a number", {{"--eval", "5-"}}, 1, "",
           "calvex: '5-': a sign has no number after it (Sign Error)\n"},
          {"an arithmetic failure", {{"--eval", "(0-4)R"}}, 1, "",
           "calvex: '(0-4)R': no value: the engine stopped at '-4R' (a root of a negative "
           "number, an inverse sine or cosine beyond 1, or a number out of range)\n"},
          {"the steps before an error", {{"--eval", "(1+1)*(5/0)", "--steps"}}, 1,
           "(1+1) = 2\n", "calvex: '(1+1)*(5/0)': division by zero (*ERR-DIV) in (5/0)\n"},
          {"an empty expression", {{"--eval", ""}}, 1, "", "calvex: empty expression\n"},
          {"a blank expression", {{"--eval", "  "}}, 1, "", "calvex: empty expression\n"},
          {"no answer exact", {{"--compute", "1", "--solve", "r", "--result", "0.00001"}}, 2,
           "r = 0\n",
           "calvex: No value of r gives exactly 0.00001; r = 0 gives 0, the closest found, and so "
           "does r = 0.\n"},
          {"several values give the result",
           {{"--compute", "Square", "--solve", "x", "--result", "4", "k=1"}}, 0, "x = 2\n",
           "calvex: x = 2 gives 4, and so does x = -2.\n"},
      });

  // A byte that is no UTF-8 is shown by its value; a QProcess argument cannot hold one.
  const Outcome outcome = RunInShell(R"sh("$0" --eval "$(printf '\377(')")sh", library.Home());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out.toStdString(), "");
  EXPECT_EQ(outcome.err.toStdString(),
            "calvex: '\\xFF(': character '\\xFF' at column 1 is not allowed\n");
}

// Standard input holds one expression a line with "--eval -", or with --eval alone when it is no
// terminal; each line's result or message comes in turn, the lines after an error are still
// computed, and the status tells that one failed. Blank lines are passed over, as bc does.
TEST(CommandLineTest, ComputesALineAtATimeFromStandardInput) {
  const FixtureLibrary library;
  ExpectOutcomes(
      library,
      {
          {"--eval -", {{"--eval", "-"}, "1+1\n2*3\n"}, 0, "2\n6\n", ""},
          {"--eval alone", {{"--eval"}, "1+1\n"}, 0, "2\n", ""},
          {"no line", {{"--eval", "-"}, ""}, 0, "", ""},
          {"the last line without its line feed", {{"--eval", "-"}, "1\n2"}, 0, "1\n2\n", ""},
          {"blank lines and carriage returns", {{"--eval", "-"}, "1\r\n\n  \r\n2\n"}, 0,
           "1\n2\n", ""},
          {"errors on some lines",
           {{"--eval", "-"}, "1+1\n5/0\nabc\n2*3\n"},
           1,
           "2\n6\n",
           "calvex: line 2: division by zero (*ERR-DIV)\n"
           "calvex: line 3: character 'a' at column 1 is not allowed\n"},
          {"steps of each line", {{"--steps", "--eval", "-"}, "(1+1)*3\n2\n"}, 0,
           "(1+1) = 2\n(2*3) = 6\n(2) = 2\n", ""},
          {"values of an entry", {{"--compute", "Circle area", "-"}, "2\n1\n"}, 0,
           "12.5664\n3.1416\n", ""},
          {"values of the variables not given",
           {{"--compute", "3", "-"}, "1 3\n2\t4\n"}, 0, "2\n3\n", ""},
          {"one value given, the other from the lines",
           {{"--compute", "3", "a=2", "-"}, "4\n6\n"}, 0, "3\n4\n", ""},
          {"every value given already", {{"--compute", "1", "r=1", "-"}, "2\n"}, 1, "",
           "calvex: '-': every variable of Circle area has a value already\n" + kTryHelp},
          {"a value refused", {{"--compute", "3", "-"}, "1 x\n1 3\n"}, 1, "2\n",
           "calvex: line 1: character 'x' at column 3 is not allowed\n"},
          {"a line with too few values",
           {{"--compute", "3", "-"}, "1\n1 3\n"},
           1,
           "2\n",
           "calvex: line 1: 1 value for 2 variables (a, b)\n"},
      });
}

// Help with "--eval" and no expression, when standard input is a terminal.
TEST(CommandLineTest, EvalWithoutExpressionFromATerminalIsAUsageError) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const FixtureLibrary library;
  Start start{{QStringLiteral("--eval")}, {}, QString::fromLocal8Bit(ptsname(terminal)), {}, {}};
  const Outcome outcome = RunCalvex(start, library.Home());
  close(terminal);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out.toStdString(), "");
  EXPECT_EQ(outcome.err.toStdString(),
            ("calvex: option '--eval' requires an argument\n" + kTryHelp).toStdString());
}

// A write that fails is told and ends with status 1, as coreutils do; a reader that stops early
// (a closed pipe) is no error to tell.
TEST(CommandLineTest, TellsAFailedWrite) {
  const FixtureLibrary library;
  const QString full = QStringLiteral("/dev/full");
  const QString told = QStringLiteral("calvex: write error: No space left on device\n");
  ExpectOutcomes(library, {
                              {"--list", {{"--list"}, {}, {}, full}, 1, "", told},
                              {"--eval", {{"--eval", "1+1"}, {}, {}, full}, 1, "", told},
                              {"--compute", {{"--compute", "1", "r=1"}, {}, {}, full}, 1, "", told},
                              {"batch", {{"--eval", "-"}, "1\n2\n", {}, full}, 1, "", told},
                              {"--help", {{"--help"}, {}, {}, full}, 1, "", told},
                              {"--version", {{"--version"}, {}, {}, full}, 1, "", told},
                          });

  // Killed by SIGPIPE as coreutils are; where SIGPIPE is ignored, the failed write ends the
  // program as quietly.
  for (const auto& [script, want] :
       {std::pair{R"(seq 100000 | "$0" --eval - | head -c 1; echo " ${PIPESTATUS[1]}")", "1 141\n"},
        std::pair{R"(trap '' PIPE; seq 100000 2>/dev/null | "$0" --eval - | head -c 1; echo " ${PIPESTATUS[1]}")",
                  "1 1\n"}}) {
    SCOPED_TRACE(script);
    const Outcome outcome = RunInShell(script, library.Home());
    EXPECT_EQ(outcome.out.toStdString(), want);
    EXPECT_EQ(outcome.err.toStdString(), "");
  }
}

// However large the library file, only its first fifteen records are read: a damaged file of
// gigabytes costs no more memory than a whole library.
TEST(CommandLineTest, ReadsOnlyTheLibrarysRecords) {
  const FixtureLibrary library;
  const QByteArray path = library.Path().toLocal8Bit();
  const QByteArray copy = library.Home().toLocal8Bit() + "/Calvex/evate.copy";
  ASSERT_EQ(rename(path.constData(), copy.constData()), 0);
  {
    QFile big(library.Path());
    QFile fixture(QString::fromLocal8Bit(copy));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && fixture.open(QIODevice::ReadOnly));
    big.write(fixture.readAll());
    ASSERT_TRUE(big.resize(qint64{2} << 30)) << "a sparse file of 2 GiB";
  }
  const QByteArray home = "XDG_DATA_HOME=" + library.Home().toLocal8Bit();
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  environment.push_back(const_cast<char*>(home.constData()));
  environment.push_back(nullptr);
  char list[] = "--list";
  char program[] = CALVEX_BINARY;
  char* arguments[] = {program, list, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program, &actions, nullptr, arguments, environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(usage.ru_maxrss, 512 * 1024) << "KiB at the peak";
  unlink(path.constData());
  ASSERT_EQ(rename(copy.constData(), path.constData()), 0);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The pipe cases expect the default action of SIGPIPE, whatever started the tests.
  signal(SIGPIPE, SIG_DFL);
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
