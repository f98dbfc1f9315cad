// The built program started as from a terminal with no graphical session: what it prints, how it
// ends, and that it ends before touching the data folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <utility>

namespace {

struct Outcome {
  int status = -1;
  QString out;
  QString err;
};

// Runs the program with these arguments, with no display and an empty data home; environment
// entries given as NAME=value are added.
Outcome RunCalvex(const QStringList& arguments, const QStringList& extra_environment,
                  const QString& data_home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), data_home);
  for (const QString& entry : extra_environment) {
    environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(CALVEX_BINARY), arguments);
  Outcome outcome;
  // A program that opened its window instead would run on: it is stopped and the case fails.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    outcome.err = QStringLiteral("(still running: stopped)");
    return outcome;
  }
  if (process.exitStatus() == QProcess::NormalExit) outcome.status = process.exitCode();
  outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  outcome.err = QString::fromLocal8Bit(process.readAllStandardError());
  return outcome;
}

const QString kHelpStart = QStringLiteral("Usage: calvex [options] [name=value...]\n");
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
       "calvex: Unknown option 'frobnicate'.\n" + kTryHelp},
      {"unknown option with a platform",
       {"--frobnicate"},
       {"QT_QPA_PLATFORM=offscreen"},
       1,
       "",
       "calvex: Unknown option 'frobnicate'.\n" + kTryHelp},
      {"Qt's option without its value",
       {"-platform"},
       {},
       1,
       "",
       "calvex: Missing value after '-platform'.\n" + kTryHelp},
      {"an argument",
       {"library.txt"},
       {},
       1,
       "",
       "calvex: unexpected argument 'library.txt'\n" + kTryHelp},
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
  for (const char* option : {"-h, --help", "-v, --version"}) {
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

// The library and the engine from a shell, on a fixture library, with no display: the texts the
// windows show on standard output, errors on standard error with status 1, and the library file
// left byte for byte as it was.
TEST(CommandLineTest, UsesTheLibraryFromAShell) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Calvex")));
  const QByteArray library = Record("Circle area", "3.1416 * r ^ 2", "r = radius", "pi r r") +
                             QByteArray(212, '\0') +
                             Record("Mean", "(a + b) / 2", "a = first\r\nb = second", "");
  QFile file(home.filePath(QStringLiteral("Calvex/evate.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(library);
  file.close();
  const struct {
    const char* name;
    QStringList arguments;
    int status;
    QString out;
    QString err;
  } cases[] = {
      {"list", {"--list"}, 0, "1\tCircle area\t3.1416 * r ^ 2\n3\tMean\t(a + b) / 2\n", ""},
      {"compute by name", {"--compute", "Circle area", "r=2"}, 0, "12.5664\n", ""},
      {"compute by number", {"--compute", "3", "b = 4", "a=2"}, 0, "3\n", ""},
      {"a missing variable",
       {"--compute", "3", "a=2"},
       1,
       "",
       "calvex: no value for the variable b\n"},
      {"no such entry",
       {"--compute", "2", "a=1"},
       1,
       "",
       "calvex: no entry \"2\" in the library\n"},
      {"an error result", {"--compute", "3", "a=1/0", "b=1"}, 1, "", "calvex: *ERR-DIV\n"},
      {"solve", {"--compute", "1", "--solve", "r", "--result", "12.5664"}, 0, "r = 2\n", ""},
      {"solve without a solution",
       {"--compute", "3", "b=1", "--solve", "a", "--result", "1E+20"},
       1,
       "",
       "calvex: No value of a from -1E+15 to 1E+15 gives 1E+20: the results never reach it.\n"},
      {"eval", {"--eval", "(1+1)*3"}, 0, "6\n", ""},
      {"eval with steps", {"--eval", "(1+1)*3", "--steps"}, 0, "(1+1) = 2\n(2*3) = 6\n", ""},
      {"eval of an error", {"--eval", "5/0"}, 1, "", "calvex: no value: *ERR-DIV\n"},
      {"eval of an unknown character",
       {"--eval", "2;3"},
       1,
       "",
       "Error Code: Invalid: Memory Error 102-070A\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunCalvex(c.arguments, {}, home.path());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out.toStdString(), c.out.toStdString());
    EXPECT_EQ(outcome.err.toStdString(), c.err.toStdString());
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), library) << "the library was written";
  EXPECT_EQ(QDir(home.filePath(QStringLiteral("Calvex"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("evate.txt")});
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
