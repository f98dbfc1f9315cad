#pragma once

// Undo and redo of the library's changes. Every new entry, stored edit and confirmed deletion is
// noted in the undo journal beside the library before the library is replaced: the whole library
// file as it was before the change and after it, so that an undo gives back the old file byte for
// byte, through the same atomic replacement as every save. The journal is a file of its own; the
// library's format does not change.
//
// The journal "undo-journal.txt" is UTF-8 text. Its first line is "Calvex undo journal 1"; then
// one line per change, seven fields separated by tabs:
//   U or R     U: a change that can be undone; R: one that was undone and can be redone
//   time       when the change was made, UTC, as 2026-01-31T17:05:09Z
//   kind       new, edit or delete
//   entry      the entry number it was made at, 1 to 15
//   before     the library file before the change, in Base64 (empty for no bytes)
//   after      the library file after it, in Base64
//   check      the SHA-256 of the line up to the tab before this field, in lower-case hex
// The U lines come first, oldest first, so that the last is undone first; the R lines follow, the
// last of them redone first. An undone change becomes an R line whose before is the library as
// the undo left it and whose after is the library as it was, so that a redo gives that back
// byte for byte; a redone change becomes a U line the same way. A new change drops the R lines.
// At most kUndoDepth changes are kept, the newest.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "store/store.h"

namespace calvex {

inline constexpr int kUndoDepth = 20;
inline const QString kUndoJournalName = QStringLiteral("undo-journal.txt");

enum class ChangeKind { kNew, kEdit, kDelete };

// One change of the library: what kind, at which entry number, when, and the whole file before
// and after it.
struct LibraryChange {
  ChangeKind kind = ChangeKind::kEdit;
  int entry = 1;
  QDateTime time;
  QByteArray before;
  QByteArray after;
  friend bool operator==(const LibraryChange&, const LibraryChange&) = default;
};

struct UndoJournal {
  std::vector<LibraryChange> undo;  // the last is undone first
  std::vector<LibraryChange> redo;  // the last is redone first
  friend bool operator==(const UndoJournal&, const UndoJournal&) = default;
};

// The journal's path in the data folder; throws StoreError 513 like SpecialFolderPath.
QString UndoJournalPath();
// The journal in its file format.
QByteArray JournalBytes(const UndoJournal& journal);
// Reads a journal from its file's bytes; throws StoreError kBadFileFormat naming path, the line
// and what is wrong there when they are not a journal.
UndoJournal ParseJournal(const QByteArray& bytes, const QString& path);
// Reads the data folder's journal; none yet is an empty one. Throws StoreError.
UndoJournal ReadUndoJournal();

// Writes record n of the library as WriteRecord does, noting the change in the journal first, as
// a new entry or an edit. Returns why the change cannot be undone, when the journal is damaged
// (which is left as it is), else nothing; the record is stored either way. Throws StoreError, and
// then neither the library nor the journal has changed; FolderNotSynced as WriteRecord does, the
// change made, its description then telling also why it cannot be undone.
std::optional<QString> WriteRecordUndoably(ChangeKind kind, int n, const EquationRecord& record);
// Replaces the library with the deletion copy as CommitDeletion does, noting the deletion of entry
// `selected` first. Returns and throws as WriteRecordUndoably.
std::optional<QString> CommitDeletionUndoably(int selected);

enum class UndoDirection { kUndo, kRedo };

// What an undo or a redo did.
struct UndoOutcome {
  // True when the library was changed; false when there was nothing to undo or redo, or the user
  // declined.
  bool done = false;
  // What was done, as the user is told it ("Restored 'Circle area'"), or why nothing was.
  QString message;
  // The entry to show afterwards: the one restored or changed again; none for one taken away.
  std::optional<int> entry;
  // Set when the library was changed but the journal could not be updated: that step cannot be
  // taken back again.
  std::optional<QString> journal_problem;
  // Set when the library was changed but its folder could not be synced afterwards: the
  // FolderNotSynced description; the change may not survive a power loss.
  std::optional<QString> unsynced;
};

// Undoes the last change not undone yet, or redoes the last one undone. A change the library
// shows taken back already counts as undone, one it shows made as done (a step killed between
// the journal and the library leaves one). When the library has changed since in an entry the
// step would overwrite, confirm is asked the question and the step is taken only when it answers
// true; elsewhere the later change stays. Throws StoreError (kBadFileFormat for a damaged
// journal, which is left as it is); the library is then as it was.
UndoOutcome StepUndoJournal(UndoDirection direction,
                            const std::function<bool(const QString& question)>& confirm);

}  // namespace calvex
