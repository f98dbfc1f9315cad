#pragma once

// The history of results: every result computed from the library, every value found with "?",
// every expression the simplify window evaluated whole and every result of the wizard's Compute,
// the newest kHistoryLength of them. It is kept per user in the XDG state home,
// $XDG_STATE_HOME/calvex/history.tsv, or ~/.local/state/calvex/history.tsv when XDG_STATE_HOME is
// unset or not an absolute path.
//
// The file is UTF-8 text (see line_file.h for the escapes). Its first line is "Calvex history 1";
// then one line per result, oldest first, five fields separated by tabs:
//   time        when it was computed, local time with its offset, as 2026-01-31T18:05:09+01:00
//   kind        compute, solve, simplify or wizard
//   name        the library entry's name; empty for the simplify window and the wizard
//   expression  what was computed: the equation with the values put in (for solve, the value
//               found too), or the expression as typed
//   result      the result as shown: a number, or for solve the variable's "name = value"
// Several copies of Calvex may add to it at once: each change holds a lock on the folder.

#include <QDateTime>
#include <QString>
#include <vector>

namespace calvex {

inline constexpr int kHistoryLength = 1000;
// An expression longer than this is not kept: the history stays small enough to read at once.
inline constexpr int kHistoryExpressionLimit = 10000;

enum class HistoryKind { kCompute, kSolve, kSimplify, kWizard };

struct HistoryRow {
  QDateTime time;
  HistoryKind kind = HistoryKind::kCompute;
  QString name;
  QString expression;
  QString result;
  friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

// The folder and the file; throw StoreError kFolderNotDetected when no state home can be found.
QString HistoryFolder();
QString HistoryPath();

// A row as one line of the file, without its line feed: what --history prints.
QString HistoryLine(const HistoryRow& row);
// A new row computed now.
HistoryRow NowComputed(HistoryKind kind, const QString& name, const QString& expression,
                       const QString& result);

// The rows, oldest first; none when there is no history yet. Throws StoreError, kBadFileFormat
// when the file is damaged.
std::vector<HistoryRow> ReadHistory();
// Adds a row at the end, keeping the newest kHistoryLength; a row whose expression is longer than
// kHistoryExpressionLimit is not kept. Throws StoreError; a damaged file is left as it is.
void AddToHistory(const HistoryRow& row);
// Empties the history, also one that is damaged. Throws StoreError.
void ClearHistory();

}  // namespace calvex
