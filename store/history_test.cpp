#include "store/history.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "store/fault_test_support.h"
#include "store/store.h"

namespace calvex::fault_test {
namespace {

class HistoryTest : public DataHomeTest {};

HistoryRow Row(const QString& result, const char* time = "2026-01-31T18:05:09+01:00") {
  return {QDateTime::fromString(time, Qt::ISODate), HistoryKind::kCompute, "Circle area",
          "3.1416 * 2 ^ 2", result};
}

// The history lies in the XDG state home; one that is unset, empty or not an absolute path is
// ignored as the XDG rules say, and without a home there is no folder for it.
TEST_F(HistoryTest, LiesInTheStateHomeOrItsFallback) {
  EXPECT_EQ(HistoryPath(), StateHome() + "/calvex/history.tsv");
  const QByteArray saved = qgetenv("HOME");
  for (const char* state : {"", "state", "./state"}) {
    SCOPED_TRACE(state);
    qputenv("XDG_STATE_HOME", state);
    qputenv("HOME", QFile::encodeName(Home()));
    EXPECT_EQ(HistoryPath(), Home() + "/.local/state/calvex/history.tsv");
    qputenv("HOME", "home");
    ExpectStoreError([] { HistoryPath(); }, kFolderNotDetected, "SpecialFolder",
                     "The folder path could not be detected");
  }
  qputenv("HOME", saved);
}

// Each row is one line of five fields, the newest last; any text comes back as it was given.
TEST_F(HistoryTest, KeepsRowsInTheDocumentedFormat) {
  const HistoryRow solved{QDateTime::fromString("2026-01-31T18:06:00Z", Qt::ISODate),
                          HistoryKind::kSolve, "Tab\there", "3.1416 * 1.78412 ^ 2", "r = 1.78412"};
  const HistoryRow simplified{QDateTime::fromString("2026-01-31T18:07:00-05:00", Qt::ISODate),
                              HistoryKind::kSimplify, "", "(1+1)*3\\", "6"};
  AddToHistory(Row("12.5664"));
  AddToHistory(solved);
  AddToHistory(simplified);
  EXPECT_EQ(FileBytes(HistoryFile()),
            "Calvex history 1\n"
            "2026-01-31T18:05:09+01:00\tcompute\tCircle area\t3.1416 * 2 ^ 2\t12.5664\n"
            "2026-01-31T18:06:00Z\tsolve\tTab\\there\t3.1416 * 1.78412 ^ 2\tr = 1.78412\n"
            "2026-01-31T18:07:00-05:00\tsimplify\t\t(1+1)*3\\\\\t6\n");
  EXPECT_EQ(ReadHistory(), (std::vector<HistoryRow>{Row("12.5664"), solved, simplified}));
  EXPECT_EQ(HistoryLine(solved),
            "2026-01-31T18:06:00Z\tsolve\tTab\\there\t3.1416 * 1.78412 ^ 2\t"
            "r = 1.78412");
  // Private: the file 0600 in a folder made 0700.
  EXPECT_EQ(ModeOf(HistoryFile()), 0600u);
  EXPECT_EQ(ModeOf(StateHome() + "/calvex"), 0700u);
}

// The newest kHistoryLength rows stay; an expression too long to keep is not kept.
TEST_F(HistoryTest, KeepsTheNewestRowsOnly) {
  QByteArray full = "Calvex history 1\n";
  for (int i = 0; i < kHistoryLength; ++i) {
    full += "2026-01-31T18:05:09Z\twizard\t\t1+" + QByteArray::number(i) + "\t" +
            QByteArray::number(i + 1) + "\n";
  }
  PutFile(HistoryFile(), full);
  AddToHistory(Row("newest"));
  const std::vector<HistoryRow> rows = ReadHistory();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kHistoryLength));
  EXPECT_EQ(rows.front().result, "2");
  EXPECT_EQ(rows.back().result, "newest");

  HistoryRow long_row = Row("1");
  long_row.expression = QString(kHistoryExpressionLimit + 1, u'1');
  AddToHistory(long_row);
  EXPECT_EQ(ReadHistory().back().result, "newest");
}

// A damaged history is refused with what is wrong where and never added to; clearing it is the
// user's own choice and starts a new one.
TEST_F(HistoryTest, RefusesADamagedHistoryUntilCleared) {
  const QByteArray damaged = "Calvex history 1\n2026-01-31T18:05:09Z\tguess\t\t1\t1\n";
  PutFile(HistoryFile(), damaged);
  const QString description =
      QString(
          "The history \"%1\" is damaged (line 2: \"guess\" is no kind of result). Calvex "
          "leaves it as it is and keeps no results; clear the history to start a new one.")
          .arg(HistoryFile());
  for (const auto& use : std::initializer_list<std::function<void()>>{
           [] { ReadHistory(); }, [] { AddToHistory(Row("1")); }}) {
    ExpectStoreError(use, kBadFileFormat, "Store", description);
  }
  EXPECT_EQ(FileBytes(HistoryFile()), damaged);
  ClearHistory();
  EXPECT_EQ(ReadHistory(), std::vector<HistoryRow>{});
  AddToHistory(Row("1"));
  EXPECT_EQ(ReadHistory().size(), 1u);
}

// A folder another user owns could be read or have its files swapped by that user: the history
// is not kept there.
TEST_F(HistoryTest, RefusesAFolderOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  const QString folder = StateHome() + "/calvex";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
  ExpectStoreError([] { AddToHistory(Row("1")); }, kPermissionDenied, "Store",
                   "Cannot use the folder \"" + folder + "\": it belongs to another user");
  EXPECT_FALSE(QFile::exists(HistoryFile()));
}

// Copies of Calvex on other data folders share the history: rows they add at the same moment are
// all kept.
TEST_F(HistoryTest, RowsAddedAtOnceByTwoProgramsAreAllKept) {
  constexpr int kEach = 40;
  const auto add = [](const char* who) {
    for (int i = 0; i < kEach; ++i) AddToHistory(Row(QString("%1%2").arg(who).arg(i)));
  };
  const ChildEnd end = RunChild([&](int) { add("b"); }, [&](pid_t, int) { add("a"); });
  ASSERT_TRUE(end.ExitedCleanly()) << "child status " << end.status;
  EXPECT_EQ(ReadHistory().size(), 2u * kEach);
}

}  // namespace
}  // namespace calvex::fault_test
