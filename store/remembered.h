#pragma once

// The values last used for each entry's variables, so that the variable dialog can offer them the
// next time. They are kept beside the library, in "remembered-values.txt", never in it.
//
// An entry's values are keyed by its name and its equation as they read in the library, and each
// value by its variable's name: an entry renamed or with its equation edited starts without
// values, so that no value is offered for a variable the equation no longer has, nor for one whose
// equation changed around it. The values of the kRememberedEntries entries used last are kept.
//
// The file is UTF-8 text (see line_file.h for the escapes). Its first line is
// "Calvex remembered values 1"; then one line per variable, four fields separated by tabs: the
// entry's name, its equation, the variable's name and the value last used, as typed or found.
// The lines of one entry stand together, the entry used last at the end.

#include <QString>
#include <utility>
#include <vector>

namespace calvex {

inline constexpr int kRememberedEntries = 100;
inline const QString kRememberedValuesName = QStringLiteral("remembered-values.txt");

// A variable's name and the value last used for it.
using RememberedValue = std::pair<QString, QString>;

// The file's path in the data folder; throws StoreError 513 like SpecialFolderPath.
QString RememberedValuesPath();

// The values last used for the entry with this name and equation, in the order they were given;
// none when there are none. Throws StoreError, kBadFileFormat when the file is damaged.
std::vector<RememberedValue> RememberedValues(const QString& title, const QString& formula);
// Keeps these values as the ones last used for the entry, in place of what was kept for it; a
// name given twice keeps its last value. Throws StoreError; a damaged file is left as it is.
void RememberValues(const QString& title, const QString& formula,
                    const std::vector<RememberedValue>& values);

}  // namespace calvex
