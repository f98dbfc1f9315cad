// The README against the program: every calvex command in its code blocks that needs no display
// runs here on the README's example library and prints what its comment says, every example of
// its rules of arithmetic gives what it says, and every key it names is one a test presses. So
// the README cannot drift from the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeySequence>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "tools/example_library.h"

namespace calvex {
namespace {

QString ReadSource(const QString& path) {
  QFile file(QStringLiteral(CALVEX_SOURCE_DIR "/") + path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return QString::fromUtf8(file.readAll());
}

struct Command {
  QString line;     // as written, without its comment
  QString comment;  // what it prints, in words
};

// Where a line's comment starts: the first '#' outside quotes after a blank, or -1.
qsizetype CommentStart(const QString& line) {
  QChar quote;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char('#') && i > 0 && line[i - 1].isSpace()) {
      return i;
    }
  }
  return -1;
}

// The commands of the README's shell blocks that start calvex with a command that opens no
// window; a comment continued on the lines below belongs to the command above it.
std::vector<Command> DisplayFreeCommands(const QString& readme) {
  static const QRegularExpression kBlock(QStringLiteral("```sh\\n(.*?)```"),
                                         QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression kCalvexCommand(
      QStringLiteral("(^|\\| *)calvex +--(list|compute|eval|help|version)\\b"));
  std::vector<Command> commands;
  for (auto block = kBlock.globalMatch(readme); block.hasNext();) {
    bool continues = false;
    for (const QString& text : block.next().captured(1).split(QLatin1Char('\n'))) {
      const qsizetype hash = CommentStart(text);
      const QString line = (hash < 0 ? text : text.left(hash)).trimmed();
      const QString comment = hash < 0 ? QString() : text.mid(hash + 1).trimmed();
      if (line.isEmpty() && continues) {
        commands.back().comment += QLatin1Char(' ') + comment;
        continue;
      }
      continues = kCalvexCommand.match(line).hasMatch();
      if (continues) commands.push_back({line, comment});
    }
  }
  return commands;
}

// A command ends with status 0 unless its comment names another ("status 1"), and every number
// and every quoted text of its comment is in what it prints: `# 12.5664` promises 12.5664.
TEST(ReadmeTest, EachCommandPrintsWhatItsCommentSays) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  example::WriteLibrary(home.path(), example::kReadmeLibrary);
  const std::vector<Command> commands =
      DisplayFreeCommands(ReadSource(QStringLiteral("README.md")));
  ASSERT_GE(commands.size(), 5u) << "the README shows the command line";
  static const QRegularExpression kStatus(QStringLiteral("\\bstatus (\\d)\\b"));
  static const QRegularExpression kPromise(QStringLiteral("\"([^\"]+)\"|(-?\\d*\\.?\\d+)"));
  for (const Command& command : commands) {
    SCOPED_TRACE(command.line.toStdString() + "  # " + command.comment.toStdString());
    const example::ShellOutcome outcome =
        example::RunInShell(command.line, QStringLiteral(CALVEX_BINARY), home.path());
    const auto status = kStatus.match(command.comment);
    EXPECT_EQ(outcome.status, status.hasMatch() ? status.captured(1).toInt() : 0)
        << outcome.output.toStdString();
    EXPECT_FALSE(outcome.output.isEmpty());
    QString promises = command.comment;
    promises.remove(kStatus);
    for (auto promise = kPromise.globalMatch(promises); promise.hasNext();) {
      const auto match = promise.next();
      QString promised = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
      promised.replace(QLatin1String("<TAB>"), QLatin1String("\t"));
      promised.replace(QLatin1String("<version>"), QLatin1String(CALVEX_VERSION));
      EXPECT_TRUE(outcome.output.contains(promised))
          << "'" << promised.toStdString() << "' is not in:\n"
          << outcome.output.toStdString();
    }
  }
}

// Every example of the rules of arithmetic ("`2^3^2` gives 64") is what the engine gives.
TEST(ReadmeTest, EachExampleOfTheRulesGivesWhatItSays) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  static const QRegularExpression kExample(QStringLiteral("`([^`]+)` gives\\s+(-?\\d*\\.?\\d+)"));
  int examples = 0;
  for (auto found = kExample.globalMatch(ReadSource(QStringLiteral("README.md")));
       found.hasNext();) {
    const auto match = found.next();
    ++examples;
    SCOPED_TRACE(match.captured(0).toStdString());
    QString quoted = match.captured(1);
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    const example::ShellOutcome outcome =
        example::RunInShell(QStringLiteral("calvex --eval='%1'").arg(quoted),
                            QStringLiteral(CALVEX_BINARY), home.path());
    EXPECT_EQ(outcome.status, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.output.trimmed().toDouble(), match.captured(2).toDouble())
        << outcome.output.toStdString();
  }
  EXPECT_GE(examples, 6) << "the README shows how Calvex computes";
}

// The keys the README names in bold (**Tab**, **Shift+Tab**, **F10**) are each pressed, with their
// modifiers, by a test of the windows or a journey.
TEST(ReadmeTest, EachKeyItNamesIsPressedByATest) {
  QStringList test_sources;
  for (const char* folder : {"ui", "tests"}) {
    QDirIterator files(QStringLiteral(CALVEX_SOURCE_DIR "/") + QLatin1String(folder),
                       {QStringLiteral("*_test.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly)) test_sources << QString::fromUtf8(file.readAll());
    }
  }
  const QMetaEnum key_names = QMetaEnum::fromType<Qt::Key>();
  static const QRegularExpression kBold(QStringLiteral("\\*\\*([A-Za-z0-9+]+)\\*\\*"));
  int keys = 0;
  for (auto bold = kBold.globalMatch(ReadSource(QStringLiteral("README.md"))); bold.hasNext();) {
    const QString name = bold.next().captured(1);
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (sequence.count() != 1 || name.size() == 1) continue;  // a word or a letter, not a key
    const QKeyCombination key = sequence[0];
    if (key.key() == Qt::Key_unknown) continue;
    ++keys;
    SCOPED_TRACE(name.toStdString());
    QStringList wanted = {QStringLiteral("Qt::") + QLatin1String(key_names.valueToKey(key.key()))};
    // Enter is the main keyboard's Return key as much as the keypad's Enter.
    if (key.key() == Qt::Key_Enter) wanted << QStringLiteral("Qt::Key_Return");
    const QString modifier = key.keyboardModifiers() & Qt::ShiftModifier     ? "Qt::ShiftModifier"
                             : key.keyboardModifiers() & Qt::ControlModifier ? "Qt::ControlModifier"
                             : key.keyboardModifiers() & Qt::AltModifier     ? "Qt::AltModifier"
                                                                             : "";
    const bool pressed =
        std::any_of(test_sources.begin(), test_sources.end(), [&](const QString& s) {
          return std::any_of(wanted.begin(), wanted.end(),
                             [&](const QString& w) { return s.contains(w); }) &&
                 (modifier.isEmpty() || s.contains(modifier));
        });
    EXPECT_TRUE(pressed) << "no test presses " << wanted.join(" or ").toStdString() << " "
                         << modifier.toStdString();
  }
  EXPECT_GE(keys, 5) << "the README names the keys a keyboard user needs";
}

}  // namespace
}  // namespace calvex

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
