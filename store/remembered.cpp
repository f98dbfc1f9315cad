/*
 * Keeps the values last used for each entry's variables in a line file, keyed by the entry's title
 * and formula together. RememberedValues reads the file afresh and picks out the matching lines.
 * RememberValues reads it, drops the entry's old lines, evicts the oldest entries beyond the
 * limit, then appends the new lines at the end and rewrites the whole file.
 */
#include "store/remembered.h"

#include <algorithm>

#include "store/line_file.h"
#include "store/store.h"

namespace calvex {

namespace {

const QString kHeader = QStringLiteral("Calvex remembered values 1");
constexpr int kFieldCount = 4;

std::vector<QStringList> ReadKept(const QString& path) {
  const std::optional<QByteArray> bytes = ReadIfPresent(path);
  // No file means no lines, so nothing is offered and a write starts from empty.
  if (!bytes) return {};
  return ParseLines(*bytes, kHeader, kFieldCount, QStringLiteral("The remembered values file"),
                    path,
                    QStringLiteral("Calvex leaves it as it is and offers no values; move it away, "
                                   "and values are remembered again."));
}

// ParseLines has already refused any line without kFieldCount fields, so indexes 0 to 3 exist.
bool OfEntry(const QStringList& line, const QString& title, const QString& formula) {
  return line[0] == title && line[1] == formula;
}

}  // namespace

QString RememberedValuesPath() { return DataFolder() + QLatin1Char('/') + kRememberedValuesName; }

std::vector<RememberedValue> RememberedValues(const QString& title, const QString& formula) {
  std::vector<RememberedValue> values;
  for (const QStringList& line : ReadKept(RememberedValuesPath())) {
    if (OfEntry(line, title, formula)) values.emplace_back(line[2], line[3]);
  }
  return values;
}

void RememberValues(const QString& title, const QString& formula,
                    const std::vector<RememberedValue>& values) {
  const QString path = RememberedValuesPath();
  MakeOwnFolder(DataFolder());
  std::vector<QStringList> lines = ReadKept(path);
  std::erase_if(lines, [&](const QStringList& line) { return OfEntry(line, title, formula); });
  // The oldest entries go first once there are too many; an entry's lines stand together.
  std::vector<std::pair<QString, QString>> entries;
  for (const QStringList& line : lines) {
    const std::pair key{line[0], line[1]};
    // Entries are collected in file order, which is oldest first, because each write appends at
    // the end.
    if (std::find(entries.begin(), entries.end(), key) == entries.end()) entries.push_back(key);
  }
  // One place is left for the entry being written: with 100 other entries, excess is 1 and the
  // oldest goes, leaving 100.
  const auto excess = static_cast<std::ptrdiff_t>(entries.size()) - (kRememberedEntries - 1);
  for (std::ptrdiff_t i = 0; i < excess; ++i) {
    std::erase_if(lines, [&](const QStringList& line) {
      return OfEntry(line, entries[i].first, entries[i].second);
    });
  }
  std::vector<QStringList> added;
  for (const auto& [name, value] : values) {
    const QString& variable = name;  // a lambda may not capture a structured binding in clang 14
    const auto same = std::find_if(added.begin(), added.end(),
                                   [&](const QStringList& line) { return line[2] == variable; });
    // A name given twice overwrites the earlier value in place, keeping its first position.
    if (same != added.end()) {
      (*same)[3] = value;
    } else {
      added.push_back({title, formula, name, value});
    }
  }
  lines.insert(lines.end(), added.begin(), added.end());
  ReplacePrivateFile(path, LinesBytes(kHeader, lines));
}

}  // namespace calvex
