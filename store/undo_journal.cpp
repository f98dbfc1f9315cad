#include "store/undo_journal.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <tuple>

#include "store/file_io.h"
#include "store/line_file.h"

namespace calvex {

namespace {

const QString kHeader = QStringLiteral("Calvex undo journal 1");
constexpr int kFieldCount = 7;

constexpr struct {
  ChangeKind kind;
  const char* name;
} kKindNames[] = {
    {ChangeKind::kNew, "new"}, {ChangeKind::kEdit, "edit"}, {ChangeKind::kDelete, "delete"}};

QString LibraryPath() { return SpecialFolderPath(kLocalAppDataFolder) + LibrarySuffix(); }
QString DeletionCopyPath() { return SpecialFolderPath(kLocalAppDataFolder) + DeletionCopySuffix(); }

QString KindName(ChangeKind kind) {
  for (const auto& k : kKindNames) {
    if (k.kind == kind) return QLatin1String(k.name);
  }
  return {};
}

QByteArray Check(const QString& line) {
  return QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString TimeText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODate); }

// Record i (from 0) of a library file's bytes, or none beyond its whole records.
std::optional<QByteArray> RecordOf(const QByteArray& bytes, qsizetype i) {
  if ((i + 1) * kRecordSize > bytes.size()) return std::nullopt;
  return bytes.mid(i * kRecordSize, kRecordSize);
}
qsizetype WholeRecords(const QByteArray& bytes) { return bytes.size() / kRecordSize; }
QByteArray TailOf(const QByteArray& bytes) { return bytes.mid(WholeRecords(bytes) * kRecordSize); }

// The title of entry n in a library file's bytes, quoted, or the entry's number when it has none.
QString Named(const QByteArray& bytes, int n) {
  const std::optional<QByteArray> record = RecordOf(bytes, n - 1);
  QString title;
  if (record) {
    EquationRecord fields;
    std::memcpy(&fields, record->constData(), kRecordSize);
    title = FieldText(fields.Title);
  }
  return title.isEmpty() ? QStringLiteral("entry %1").arg(n) : QStringLiteral("'%1'").arg(title);
}

// How a step from the library `from` to the library `to` applies to the library as it is now:
// the records the change moves (those that differ between from and to, and the short tail after
// the last record) take their state in `to`; every other record stays as it is now, so that a
// change made since elsewhere survives.
struct Plan {
  QByteArray result;
  bool already = true;                 // every record the change moves is as in `to` already
  std::vector<qsizetype> overwritten;  // records the step changes that were changed since
  bool tail_overwritten = false;
};

Plan PlanStep(const QByteArray& now, const QByteArray& from, const QByteArray& to) {
  Plan plan;
  const qsizetype count = std::max({WholeRecords(now), WholeRecords(from), WholeRecords(to)});
  std::vector<std::optional<QByteArray>> records;
  for (qsizetype i = 0; i < count; ++i) {
    const std::optional<QByteArray> was = RecordOf(from, i);
    const std::optional<QByteArray> will = RecordOf(to, i);
    const std::optional<QByteArray> is = RecordOf(now, i);
    if (was == will) {
      records.push_back(is);
      continue;
    }
    if (is != will) plan.already = false;
    if (is != was && is != will) plan.overwritten.push_back(i);
    records.push_back(will);
  }
  QByteArray tail = TailOf(now);
  if (TailOf(from) != TailOf(to)) {
    if (tail != TailOf(to)) plan.already = false;
    plan.tail_overwritten = tail != TailOf(from) && tail != TailOf(to);
    tail = TailOf(to);
  }
  // A record none of the three holds any more ends the file; one inside it is an empty record,
  // as WriteRecord leaves between the old end and a record written beyond it.
  while (!records.empty() && !records.back()) records.pop_back();
  for (const std::optional<QByteArray>& record : records) {
    plan.result += record.value_or(QByteArray(kRecordSize, '\0'));
  }
  plan.result += tail;
  return plan;
}

// Whether the library now is as the side `to` of a change in every record the change moves.
bool IsAt(const QByteArray& now, const QByteArray& from, const QByteArray& to) {
  return PlanStep(now, from, to).already;
}

// Puts every change where the library says it belongs: a change to undo that the library shows
// taken back goes to the redo side, a change to redo that it shows made goes to the undo side.
// A step killed between its two files leaves one such change, and so does a change noted but
// never made (which can then be redone). Changes that move nothing go.
void Reconcile(UndoJournal& journal, const QByteArray& now) {
  for (auto* side : {&journal.undo, &journal.redo}) {
    std::erase_if(*side, [](const LibraryChange& change) { return change.before == change.after; });
  }
  while (!journal.undo.empty() &&
         IsAt(now, journal.undo.back().after, journal.undo.back().before)) {
    journal.redo.push_back(journal.undo.back());
    journal.undo.pop_back();
  }
  while (!journal.redo.empty() &&
         IsAt(now, journal.redo.back().before, journal.redo.back().after)) {
    journal.undo.push_back(journal.redo.back());
    journal.redo.pop_back();
  }
}

QString Subject(const LibraryChange& change) {
  switch (change.kind) {
    case ChangeKind::kNew:
      return QStringLiteral("the addition of %1").arg(Named(change.after, change.entry));
    case ChangeKind::kEdit:
      return QStringLiteral("the edit of %1").arg(Named(change.before, change.entry));
    case ChangeKind::kDelete:
      return QStringLiteral("the deletion of %1").arg(Named(change.before, change.entry));
  }
  return {};
}

// What the user is told once the step is taken, and which entry to show then.
std::pair<QString, std::optional<int>> Told(UndoDirection direction, const LibraryChange& change) {
  const int n = change.entry;
  const bool undo = direction == UndoDirection::kUndo;
  switch (change.kind) {
    case ChangeKind::kNew:
      return undo ? std::pair{QStringLiteral("Removed %1").arg(Named(change.after, n)),
                              std::optional<int>()}
                  : std::pair{QStringLiteral("Added %1 again").arg(Named(change.after, n)),
                              std::optional(n)};
    case ChangeKind::kEdit:
      return undo ? std::pair{QStringLiteral("Restored %1 as it was before the edit")
                                  .arg(Named(change.before, n)),
                              std::optional(n)}
                  : std::pair{QStringLiteral("Edited %1 again").arg(Named(change.after, n)),
                              std::optional(n)};
    case ChangeKind::kDelete:
      return undo ? std::pair{QStringLiteral("Restored %1").arg(Named(change.before, n)),
                              std::optional(n)}
                  : std::pair{QStringLiteral("Deleted %1 again").arg(Named(change.before, n)),
                              std::optional<int>()};
  }
  return {};
}

QString Question(UndoDirection direction, const LibraryChange& change, const Plan& plan,
                 const QByteArray& now) {
  QStringList names;
  for (const qsizetype i : plan.overwritten) names << Named(now, static_cast<int>(i) + 1);
  if (plan.tail_overwritten) names << QStringLiteral("the end of the library file");
  const bool undo = direction == UndoDirection::kUndo;
  return QStringLiteral("%1 %2 would overwrite a later change of %3. %4 it anyway?")
      .arg(undo ? QStringLiteral("Undoing") : QStringLiteral("Redoing"), Subject(change),
           names.join(QStringLiteral(", ")),
           undo ? QStringLiteral("Undo") : QStringLiteral("Redo"));
}

// Notes the change in the journal, then makes it with apply. A journal that cannot be read or
// written does not stop the change: the user is told it cannot be undone.
std::optional<QString> NoteAndApply(const LibraryChange& change,
                                    const std::function<void()>& apply) {
  if (change.before == change.after) {
    // Nothing would change: nothing to undo either.
    apply();
    return std::nullopt;
  }
  const QString path = UndoJournalPath();
  std::optional<QByteArray> old_bytes;
  bool noted = false;
  std::optional<QString> problem;
  try {
    MakeOwnFolder(DataFolder());
    old_bytes = ReadIfPresent(path);
    UndoJournal journal = old_bytes ? ParseJournal(*old_bytes, path) : UndoJournal{};
    Reconcile(journal, change.before);
    journal.redo.clear();
    journal.undo.push_back(change);
    const auto excess = static_cast<std::ptrdiff_t>(journal.undo.size()) - kUndoDepth;
    if (excess > 0) journal.undo.erase(journal.undo.begin(), journal.undo.begin() + excess);
    try {
      ReplacePrivateFile(path, JournalBytes(journal));
    } catch (const FolderNotSynced&) {
      // The note is in place; should a power loss take it, the change cannot be undone, no more.
    }
    noted = true;
  } catch (const StoreError& error) {
    problem = error.Description();
  }
  try {
    apply();
  } catch (const FolderNotSynced& unsynced) {
    // The change is made; the caller tells the user it may not survive a power loss.
    if (!problem) throw;
    throw FolderNotSynced(
        unsynced.Number(), unsynced.Source(),
        unsynced.Description() + QStringLiteral("\nThe change cannot be undone: ") + *problem);
  } catch (...) {
    // The change was not made: its note goes again, so that the journal stays as it was. Should
    // that fail too, the next step finds the change not made, and offers it as one to redo.
    if (noted) {
      try {
        if (old_bytes) {
          ReplacePrivateFile(path, *old_bytes);
        } else {
          QFile::remove(path);
        }
      } catch (const StoreError&) {
      }
    }
    throw;
  }
  return problem;
}

LibraryChange NewChange(ChangeKind kind, int entry, QByteArray before, QByteArray after) {
  return {kind, entry, QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC),
          std::move(before), std::move(after)};
}

}  // namespace

QString UndoJournalPath() { return DataFolder() + QLatin1Char('/') + kUndoJournalName; }

QByteArray JournalBytes(const UndoJournal& journal) {
  QByteArray bytes = kHeader.toUtf8() + '\n';
  for (const auto& [marker, changes] : {std::pair{QStringLiteral("U"), &journal.undo},
                                        std::pair{QStringLiteral("R"), &journal.redo}}) {
    for (const LibraryChange& change : *changes) {
      const QString line = QStringList{marker,
                                       TimeText(change.time),
                                       KindName(change.kind),
                                       QString::number(change.entry),
                                       QString::fromLatin1(change.before.toBase64()),
                                       QString::fromLatin1(change.after.toBase64())}
                               .join(u'\t');
      bytes += line.toUtf8() + '\t' + Check(line) + '\n';
    }
  }
  return bytes;
}

UndoJournal ParseJournal(const QByteArray& bytes, const QString& path) {
  const QString what = QStringLiteral("The undo journal");
  const QString remedy = QStringLiteral(
      "Calvex leaves it as it is; move it away, and the changes from then on can be undone.");
  const std::vector<QStringList> lines =
      ParseLines(bytes, kHeader, kFieldCount, what, path, remedy);
  UndoJournal journal;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QStringList& f = lines[i];
    const int number = static_cast<int>(i) + 2;
    const auto damaged = [&](const QString& wrong) {
      ThrowDamaged(what, path, number, wrong, remedy);
    };
    if (Check(f.mid(0, kFieldCount - 1).join(u'\t')) != f[kFieldCount - 1].toLatin1()) {
      damaged(QStringLiteral("its check sum does not match"));
    }
    LibraryChange change;
    change.time = QDateTime::fromString(f[1], Qt::ISODate);
    if (!change.time.isValid() || TimeText(change.time) != f[1]) {
      damaged(QStringLiteral("\"%1\" is no time").arg(f[1]));
    }
    const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                   [&](const auto& k) { return f[2] == QLatin1String(k.name); });
    if (kind == std::end(kKindNames))
      damaged(QStringLiteral("\"%1\" is no kind of change").arg(f[2]));
    change.kind = kind->kind;
    change.entry = f[3].toInt();
    if (change.entry < 1 || change.entry > LibraryCapacity ||
        QString::number(change.entry) != f[3]) {
      damaged(QStringLiteral("\"%1\" is no entry number").arg(f[3]));
    }
    for (const auto& [field, bytes_of] :
         {std::pair{f[4], &change.before}, std::pair{f[5], &change.after}}) {
      const auto decoded =
          QByteArray::fromBase64Encoding(field.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) damaged(QStringLiteral("a library that is not Base64"));
      *bytes_of = *decoded;
    }
    if (f[0] == QLatin1String("U")) {
      if (!journal.redo.empty()) damaged(QStringLiteral("a change to undo after one to redo"));
      journal.undo.push_back(change);
    } else if (f[0] == QLatin1String("R")) {
      journal.redo.push_back(change);
    } else {
      damaged(QStringLiteral("\"%1\" is neither U nor R").arg(f[0]));
    }
  }
  return journal;
}

UndoJournal ReadUndoJournal() {
  const QString path = UndoJournalPath();
  const std::optional<QByteArray> bytes = ReadIfPresent(path);
  return bytes ? ParseJournal(*bytes, path) : UndoJournal{};
}

std::optional<QString> WriteRecordUndoably(ChangeKind kind, int n, const EquationRecord& record) {
  const QString library = LibraryPath();
  const QByteArray before = ReadWholeFile(library, /*create_missing=*/false);
  QByteArray after = WithRecord(before, n, record);
  return NoteAndApply(NewChange(kind, n, before, after),
                      [&] { ReplaceFile(library, after, library); });
}

std::optional<QString> CommitDeletionUndoably(int selected) {
  const std::optional<QByteArray> copy = ReadIfPresent(DeletionCopyPath());
  // Without a copy there is no deletion to note; the commit tells why it cannot be made.
  if (!copy) {
    CommitDeletion();
    return std::nullopt;
  }
  const QByteArray before = ReadWholeFile(LibraryPath(), /*create_missing=*/false);
  return NoteAndApply(NewChange(ChangeKind::kDelete, selected, before, *copy), CommitDeletion);
}

UndoOutcome StepUndoJournal(UndoDirection direction,
                            const std::function<bool(const QString& question)>& confirm) {
  const bool undo = direction == UndoDirection::kUndo;
  const QString library = LibraryPath();
  UndoJournal journal = ReadUndoJournal();
  std::vector<LibraryChange>& from_stack = undo ? journal.undo : journal.redo;
  std::vector<LibraryChange>& to_stack = undo ? journal.redo : journal.undo;
  const QByteArray now = ReadWholeFile(library, /*create_missing=*/false);
  Reconcile(journal, now);
  UndoOutcome outcome;
  if (!from_stack.empty()) {
    LibraryChange change = from_stack.back();
    const Plan plan =
        PlanStep(now, undo ? change.after : change.before, undo ? change.before : change.after);
    if ((!plan.overwritten.empty() || plan.tail_overwritten) &&
        !confirm(Question(direction, change, plan, now))) {
      outcome.message =
          undo ? QStringLiteral("Nothing was undone.") : QStringLiteral("Nothing was redone.");
      return outcome;
    }
    // The library first: a step killed before the journal follows leaves a change that the next
    // step finds on the wrong side, and moves.
    try {
      ReplaceFile(library, plan.result, library);
    } catch (const FolderNotSynced& unsynced) {
      outcome.unsynced = unsynced.Description();  // the step is taken all the same
    }
    from_stack.pop_back();
    std::tie(outcome.message, outcome.entry) = Told(direction, change);
    outcome.done = true;
    // The step taken back gives back the library exactly as it is now.
    (undo ? change.before : change.after) = plan.result;
    (undo ? change.after : change.before) = now;
    to_stack.push_back(change);
    try {
      ReplacePrivateFile(UndoJournalPath(), JournalBytes(journal));
    } catch (const FolderNotSynced&) {
      // In place; a power loss would only leave the change on the side the library says.
    } catch (const StoreError& error) {
      outcome.journal_problem = error.Description();
    }
    return outcome;
  }
  outcome.message = undo ? QStringLiteral("There is no change of the library to undo.")
                         : QStringLiteral("There is no undone change of the library to redo.");
  return outcome;
}

}  // namespace calvex
