/*
 * Builds the fixtures the example pictures and README commands run against. WriteLibrary fills a
 * data folder with fixed entries, and RunInShell runs one command line in bash with that folder as
 * data home and calvex first on the PATH, collecting its combined output and exit status.
 */
#include "tools/example_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "store/store.h"

namespace calvex::example {

void WriteLibrary(const QString& data_home, std::span<const Entry> entries) {
  const QString folder = data_home + QStringLiteral("/Calvex");
  QDir().mkpath(folder);
  QFile marker(folder + QStringLiteral("/DLM.txt"));
  // The marker is opened for writing only so that it exists, empty; nothing is written to it.
  marker.open(QIODevice::WriteOnly);
  QFile file(folder + QStringLiteral("/evate.txt"));
  file.open(QIODevice::WriteOnly);
  for (const Entry& entry : entries) {
    const EquationRecord r =
        MakeRecord(entry.title, entry.formula, entry.variables, entry.description);
    // Each record goes out as its raw bytes, sizeof r apiece, back to back in the order given.
    file.write(reinterpret_cast<const char*>(&r), sizeof r);
  }
}

ShellOutcome RunInShell(const QString& line, const QString& calvex, const QString& data_home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"}) {
    environment.remove(QString::fromLatin1(name));
  }
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
  environment.insert(QStringLiteral("PATH"),
                     QFileInfo(calvex).path() + QStringLiteral(":/usr/bin:/bin"));
  QProcess shell;
  shell.setProcessEnvironment(environment);
  shell.setProcessChannelMode(QProcess::MergedChannels);
  shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), line});
  // Input is closed at once, so a command that reads standard input sees its end instead of
  // waiting.
  shell.closeWriteChannel();
  ShellOutcome outcome;
  if (!shell.waitForFinished(60000)) {
    shell.kill();
    shell.waitForFinished();
    return outcome;
  }
  if (shell.exitStatus() == QProcess::NormalExit) outcome.status = shell.exitCode();
  outcome.output = QString::fromUtf8(shell.readAllStandardOutput());
  return outcome;
}

}  // namespace calvex::example
