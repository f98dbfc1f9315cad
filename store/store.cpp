#include "store/store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>

#include "store/file_io.h"
#include "store/line_file.h"
#include "store/remembered.h"
#include "store/undo_journal.h"

namespace calvex {

namespace {

QString Separator() { return QString(QDir::separator()); }

QString LocalAppDataPath() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  // Read afresh on every call, so that a changed environment is seen. The XDG rules ignore a
  // relative XDG_DATA_HOME as if it were unset; a relative HOME, like none, names no folder of the
  // user's (Qt would fall back to "/", and files there would move with the working folder).
  const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
  QString found = data_home;
  if (QDir::isRelativePath(data_home)) {
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isRelativePath(home)) return {};
    found = home + QStringLiteral("/.local/share");
  }
#else
  const QString found = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (found.isEmpty() || QDir::isRelativePath(found)) return {};
#endif
  return QDir::toNativeSeparators(QDir::cleanPath(found));
}

QString LibraryPath() { return SpecialFolderPath(kLocalAppDataFolder) + LibrarySuffix(); }
QString DeletionCopyPath() { return SpecialFolderPath(kLocalAppDataFolder) + DeletionCopySuffix(); }

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F. The five bytes it leaves undefined read
// as the C1 controls of the same value, as Windows reads them, so every byte survives a read and
// a write back.
constexpr char16_t kHighHalfControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t DecodeByte(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighHalfControls[byte - 0x80] : char16_t{byte};
}

// The byte that stands for character, or none when Windows-1252 has no place for it.
std::optional<char> Windows1252Byte(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<char>(character);
  }
  const auto* found =
      std::find(std::begin(kHighHalfControls), std::end(kHighHalfControls), character);
  if (found == std::end(kHighHalfControls)) return std::nullopt;
  return static_cast<char>(0x80 + (found - std::begin(kHighHalfControls)));
}

char EncodeCharacter(char32_t character) { return Windows1252Byte(character).value_or('?'); }

StoreError BadRecordNumber(int n) {
  return StoreError(kBadRecordNumber, QStringLiteral("Store"),
                    QStringLiteral("Bad record number %1").arg(n));
}

// The program writes only the records its fifteen title labels show.
void CheckWritableRecord(int n) {
  if (n < 1 || n > LibraryCapacity) throw BadRecordNumber(n);
}

int WholeRecords(const QByteArray& bytes) { return static_cast<int>(bytes.size() / kRecordSize); }

EquationRecord RecordAt(const QByteArray& bytes, int index) {
  EquationRecord record;
  std::memcpy(&record, bytes.constData() + qsizetype{index} * kRecordSize, kRecordSize);
  return record;
}

std::vector<EquationRecord> FirstRecords(const QByteArray& bytes, int limit) {
  std::vector<EquationRecord> records;
  for (int i = 0; i < std::min(WholeRecords(bytes), limit); ++i) {
    records.push_back(RecordAt(bytes, i));
  }
  return records;
}

// Every record the program writes ends in a Reserved field of two zero bytes.
QByteArray StoredBytes(EquationRecord record) {
  record.Reserved = {};
  return QByteArray(reinterpret_cast<const char*>(&record), kRecordSize);
}

}  // namespace

StoreError::StoreError(int number, QString source, QString description)
    : std::runtime_error(description.toStdString()),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

QString FolderSuffix() { return Separator() + QStringLiteral("Calvex") + Separator(); }
QString LibrarySuffix() { return FolderSuffix() + QStringLiteral("evate.txt"); }
QString DeletionCopySuffix() { return FolderSuffix() + QStringLiteral("evate2.txt"); }
QString MarkerSuffix() { return FolderSuffix() + QStringLiteral("DLM.txt"); }

QString SpecialFolderPath(int folder) {
  const QString path = folder == kLocalAppDataFolder ? LocalAppDataPath() : QString();
  if (path.isEmpty()) {
    throw StoreError(kFolderNotDetected, QStringLiteral("SpecialFolder"),
                     QStringLiteral("The folder path could not be detected"));
  }
  return path;
}

QString DataFolder() { return SpecialFolderPath(kLocalAppDataFolder) + Separator() + "Calvex"; }

bool DataFileExists(const QString& suffix) {
  const QString path = SpecialFolderPath(kLocalAppDataFolder) + suffix;
  // A path ending in a separator lists the folder's contents. Without QDir::Hidden and
  // QDir::System the listing holds only regular files (or links to them) not named with a dot.
  if (path.endsWith(QDir::separator()) || path.endsWith(u'/')) {
    return !QDir(path).entryList(QDir::Files).isEmpty();
  }
  const QFileInfo file(path);
  return file.isFile() && !file.isHidden();
}

void CreateDataFolder() {
  MakePrivateFolder(DataFolder());
  MakeEmptyFile(SpecialFolderPath(kLocalAppDataFolder) + MarkerSuffix());
}

void RemoveLeftoverTemporaries() {
  // A save writes its temporary file beside its file and renames it into place; a killed save
  // leaves it behind, where it is harmless but never read again. Only names a save makes are
  // removed: a hidden file of the user's own, ".evate.txt.backup" say, stays.
  RemoveTemporariesOf(DataFolder(), {QStringLiteral("evate.txt"), QStringLiteral("evate2.txt"),
                                      kUndoJournalName, kRememberedValuesName});
}

QString UnstorableCharacters(const QString& text) {
  QList<uint> unstorable;
  for (const uint character : text.toUcs4()) {
    if (!Windows1252Byte(character) && !unstorable.contains(character)) {
      unstorable.append(character);
    }
  }
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(unstorable.constData()),
                           unstorable.size());
}

void FitField(std::span<char> field, const QString& text) {
  // One byte per character, so a character beyond the 16-bit range still takes one place.
  const QList<uint> characters = text.toUcs4();
  for (size_t i = 0; i < field.size(); ++i) {
    field[i] = i < static_cast<size_t>(characters.size()) ? EncodeCharacter(characters[i]) : ' ';
  }
}

QString TrimBlanks(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first] == QLatin1Char(' ')) ++first;
  while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
  return text.mid(first, last - first);
}

QString FieldText(std::span<const char> field) {
  const auto end = std::find(field.begin(), field.end(), '\0');
  const auto first = std::find_if(field.begin(), end, [](char c) { return c != ' '; });
  auto last = end;
  while (last != first && *(last - 1) == ' ') --last;
  QString text;
  text.reserve(last - first);
  for (auto it = first; it != last; ++it) text.append(DecodeByte(static_cast<unsigned char>(*it)));
  return text;
}

EquationRecord MakeRecord(const QString& title, const QString& formula, const QString& variables,
                          const QString& description) {
  EquationRecord record;
  FitField(record.Title, title);
  FitField(record.Formula, formula);
  FitField(record.Variables, variables);
  FitField(record.Description, description);
  return record;
}

bool IsEntry(const EquationRecord& record) { return !FieldText(record.Title).isEmpty(); }

int RecordCount(const QString& path) { return static_cast<int>(FileLength(path) / kRecordSize); }

std::vector<EquationRecord> ReadAllRecords() {
  return FirstRecords(ReadWholeFile(LibraryPath(), true), LibraryCapacity);
}

std::vector<EquationRecord> ReadLibraryRecords() {
  return FirstRecords(
      ReadWholeFile(LibraryPath(), false, qint64{LibraryCapacity} * kRecordSize), LibraryCapacity);
}

std::optional<EquationRecord> ReadRecord(int n) {
  if (n < 1) throw BadRecordNumber(n);
  const QByteArray bytes = ReadWholeFile(LibraryPath(), true);
  if (n > WholeRecords(bytes)) return std::nullopt;
  return RecordAt(bytes, n - 1);
}

QByteArray WithRecord(QByteArray bytes, int n, const EquationRecord& record) {
  CheckWritableRecord(n);
  const qsizetype offset = qsizetype{n - 1} * kRecordSize;
  const qsizetype whole = qsizetype{WholeRecords(bytes)} * kRecordSize;
  if (offset >= whole) {
    // A short tail is no record: it moves behind the new one, still too short to be read.
    const QByteArray tail = bytes.mid(whole);
    bytes.truncate(whole);
    bytes.append(offset + kRecordSize - whole, '\0');
    bytes.append(tail);
  }
  bytes.replace(offset, kRecordSize, StoredBytes(record));
  return bytes;
}

void WriteRecord(int n, const EquationRecord& record) {
  CheckWritableRecord(n);
  const QString path = LibraryPath();
  ReplaceFile(path, WithRecord(ReadWholeFile(path, false), n, record), path);
}

void WriteDeletionCopy(int selected, int entries) {
  CheckWritableRecord(selected);
  entries = std::clamp(entries, 0, LibraryCapacity);
  const QString library = LibraryPath();
  const QByteArray old = ReadWholeFile(library, true);
  std::vector<EquationRecord> kept = FirstRecords(old, LibraryCapacity);

  // The copy is the library closed up over the selected entry, E records long as before. A titled
  // record can stand after a free slot, beyond E; the user sees it and can select it, so it goes
  // when selected, and otherwise the copy runs on to the last titled record so that no entry but
  // the selected one is lost.
  const auto index = static_cast<size_t>(selected - 1);
  if (index < kept.size() && (selected <= entries || IsEntry(kept[index]))) {
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(index));
  }
  size_t length = static_cast<size_t>(entries);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (IsEntry(kept[i])) length = std::max(length, i + 1);
  }
  kept.resize(length);  // drops trailing free slots, or adds empty records up to E

  QByteArray copy;
  for (const EquationRecord& record : kept) copy.append(StoredBytes(record));
  // Records past the fifteenth are never shown, and a short tail is never read; both are kept
  // byte for byte. When there are records past the fifteenth, empty records fill the copy up to
  // fifteen so that they keep their numbers and stay out of sight, and the file keeps its length.
  const int shown = std::min(WholeRecords(old), LibraryCapacity);
  if (WholeRecords(old) > LibraryCapacity) {
    copy.append(qsizetype{LibraryCapacity} * kRecordSize - copy.size(), '\0');
  }
  copy.append(old.mid(qsizetype{shown} * kRecordSize));
  ReplaceFile(DeletionCopyPath(), copy, library);
}

void CommitDeletion() { RenameOver(DeletionCopyPath(), LibraryPath()); }

int NextFreeEntry(const std::vector<EquationRecord>& records) {
  for (int k = 1; k <= LibraryCapacity; ++k) {
    if (static_cast<size_t>(k) > records.size() || !IsEntry(records[k - 1])) return k;
  }
  return LibraryCapacity + 1;
}

}  // namespace calvex
