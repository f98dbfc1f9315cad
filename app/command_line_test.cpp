// The built program started as from a terminal with no graphical session: what it prints, how it
// ends, and that it ends before touching the data folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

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

const QString kHelpStart = QStringLiteral("Usage: calvex [options]\n");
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

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
