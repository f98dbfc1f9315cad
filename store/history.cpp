/*
 * Keeps the history as a tab-separated line file. Parse turns the unescaped fields from ParseLines
 * into rows, refusing a bad time or an unknown kind through ThrowDamaged, and WriteAt turns rows
 * back into text through Fields and LinesBytes before replacing the file. AddToHistory and
 * ClearHistory run inside ChangeLocked, which makes the folder, takes the folder lock and clears
 * leftover temporaries before the change reads and rewrites the file. That keeps two processes
 * from interleaving their read and rewrite. ReadHistory reads without the lock.
 */
#include "store/history.h"

#include <QDir>
#include <algorithm>

#include "store/line_file.h"
#include "store/store.h"

namespace calvex {

namespace {

const QString kHeader = QStringLiteral("Calvex history 1");
const QString kFileName = QStringLiteral("history.tsv");
// Time, kind, name, expression and result, in the order that Fields writes them and Parse reads
// them.
constexpr int kFieldCount = 5;

// The table serves both directions: KindName looks a kind up by value when writing, and Parse
// looks one up by name when reading. A kind missing here would be written as empty text, which
// Parse then refuses.
constexpr struct {
  HistoryKind kind;
  const char* name;
} kKindNames[] = {{HistoryKind::kCompute, "compute"},
                  {HistoryKind::kSolve, "solve"},
                  {HistoryKind::kSimplify, "simplify"},
                  {HistoryKind::kWizard, "wizard"}};

QString KindName(HistoryKind kind) {
  for (const auto& k : kKindNames) {
    if (k.kind == kind) return QLatin1String(k.name);
  }
  return {};
}

QString TimeText(const QDateTime& time) { return time.toString(Qt::ISODate); }

QStringList Fields(const HistoryRow& row) {
  return {TimeText(row.time), KindName(row.kind), row.name, row.expression, row.result};
}

std::vector<HistoryRow> Parse(const QByteArray& bytes, const QString& path) {
  const QString what = QStringLiteral("The history");
  const QString remedy = QStringLiteral(
      "Calvex leaves it as it is and keeps no results; clear the history to start "
      "a new one.");
  std::vector<HistoryRow> rows;
  const std::vector<QStringList> lines =
      ParseLines(bytes, kHeader, kFieldCount, what, path, remedy);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QStringList& f = lines[i];
    const int number = static_cast<int>(i) + 2;
    HistoryRow row;
    row.time = QDateTime::fromString(f[0], Qt::ISODate);
    if (!row.time.isValid()) {
      ThrowDamaged(what, path, number, QStringLiteral("\"%1\" is no time").arg(f[0]), remedy);
    }
    const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                   [&](const auto& k) { return f[1] == QLatin1String(k.name); });
    if (kind == std::end(kKindNames)) {
      ThrowDamaged(what, path, number, QStringLiteral("\"%1\" is no kind of result").arg(f[1]),
                   remedy);
    }
    row.kind = kind->kind;
    row.name = f[2];
    row.expression = f[3];
    row.result = f[4];
    rows.push_back(row);
  }
  return rows;
}

std::vector<HistoryRow> ReadAt(const QString& path) {
  const std::optional<QByteArray> bytes = ReadIfPresent(path);
  // A missing file gives no rows. So does an existing empty file, since ParseLines returns no
  // lines for no bytes.
  return bytes ? Parse(*bytes, path) : std::vector<HistoryRow>{};
}

void WriteAt(const QString& path, const std::vector<HistoryRow>& rows) {
  std::vector<QStringList> lines;
  lines.reserve(rows.size());
  for (const HistoryRow& row : rows) lines.push_back(Fields(row));
  ReplacePrivateFile(path, LinesBytes(kHeader, lines));
}

// Runs change on the history's folder, made when missing, while no other copy of Calvex changes
// it; what a killed change left there goes first.
template <typename Change>
void ChangeLocked(const Change& change) {
  // The lock is taken before temporaries are removed, because removing them is only sound while no
  // other save into the folder can be running.
  const QString folder = HistoryFolder();
  MakeOwnFolder(folder);
  const FolderLock lock(folder);
  RemoveTemporariesOf(folder, {kFileName});
  change(folder + QLatin1Char('/') + kFileName);
}

}  // namespace

QString HistoryFolder() {
  // As for the data home: a state home that is not an absolute path is ignored, and a home that
  // is none names no folder of the user's.
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // An empty variable also counts as relative here, so unset, empty and relative values all fall
  // back to $HOME/.local/state.
  if (QDir::isRelativePath(state)) {
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isRelativePath(home)) {
      throw StoreError(kFolderNotDetected, QStringLiteral("SpecialFolder"),
                       QStringLiteral("The folder path could not be detected"));
    }
    state = home + QStringLiteral("/.local/state");
  }
  return QDir::cleanPath(state) + QStringLiteral("/calvex");
}

QString HistoryPath() { return HistoryFolder() + QLatin1Char('/') + kFileName; }

QString HistoryLine(const HistoryRow& row) {
  QStringList fields;
  for (const QString& field : Fields(row)) fields << EscapedField(field);
  return fields.join(u'\t');
}

HistoryRow NowComputed(HistoryKind kind, const QString& name, const QString& expression,
                       const QString& result) {
  // Rounding through whole seconds drops the milliseconds, so the ISO text has none. The time is
  // then pinned to the local offset in force now, which the text carries, as in +01:00.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
  return {now.toOffsetFromUtc(now.offsetFromUtc()), kind, name, expression, result};
}

std::vector<HistoryRow> ReadHistory() { return ReadAt(HistoryPath()); }

void AddToHistory(const HistoryRow& row) {
  // The check happens before any lock or file access, so a too-long row changes nothing on disk.
  if (row.expression.size() > kHistoryExpressionLimit) return;
  ChangeLocked([&](const QString& path) {
    // A damaged file makes ReadAt throw, which ends the change before WriteAt, so the file is left
    // as it was.
    std::vector<HistoryRow> rows = ReadAt(path);
    rows.push_back(row);
    // With 1000 rows kept and one added there are 1001, so excess is 1 and only the oldest row is
    // dropped.
    const auto excess = static_cast<std::ptrdiff_t>(rows.size()) - kHistoryLength;
    if (excess > 0) rows.erase(rows.begin(), rows.begin() + excess);
    WriteAt(path, rows);
  });
}

void ClearHistory() {
  // Nothing is read first, so even a damaged file is replaced by one that holds only the header.
  ChangeLocked([](const QString& path) { WriteAt(path, {}); });
}

}  // namespace calvex
