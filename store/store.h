#pragma once

#include <QString>
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace calvex {

// The library holds at most this many entries, one per title label.
inline constexpr int LibraryCapacity = 15;
inline constexpr int kRecordSize = 212;
// The shell's number for the per-user local application-data folder.
inline constexpr int kLocalAppDataFolder = 28;

// The numbers of StoreError, as the user is told them.
inline constexpr int kDiskFull = 61;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
// A file of Calvex's own (the undo journal, the remembered values, the history) that is damaged.
inline constexpr int kBadFileFormat = 321;
inline constexpr int kFolderNotDetected = 513;

// A failure of the store; Number, Source and Description as the user is told them.
class StoreError : public std::runtime_error {
 public:
  StoreError(int number, QString source, QString description);
  int Number() const { return number_; }
  const QString& Source() const { return source_; }
  const QString& Description() const { return description_; }

 private:
  int number_;
  QString source_;
  QString description_;
};

// A change that is in place, but whose folder could not be synced afterwards: the file holds it,
// yet it may not survive a power loss. Callers tell the user so rather than report a failure.
class FolderNotSynced : public StoreError {
 public:
  using StoreError::StoreError;
};

// The four suffixes of the data folder's paths, with the platform's separator.
QString FolderSuffix();        // "/Calvex/"
QString LibrarySuffix();       // "/Calvex/evate.txt"
QString DeletionCopySuffix();  // "/Calvex/evate2.txt"
QString MarkerSuffix();        // "/Calvex/DLM.txt"

// Returns the path of a special folder (only kLocalAppDataFolder is known), without a trailing
// separator; throws StoreError 513 "SpecialFolder" when no path can be found.
QString SpecialFolderPath(int folder);
// Returns the "Calvex" folder's path; throws like SpecialFolderPath.
QString DataFolder();
// True when the path for the suffix names an ordinary (regular, not hidden) file, or, for the
// folder suffix, when the folder holds at least one; throws like SpecialFolderPath.
bool DataFileExists(const QString& suffix);
// Creates the data folder (private to the user) when missing and the empty first-run marker;
// throws StoreError on failure.
void CreateDataFolder();
// Removes the hidden temporary files that a save cut short (a killed program) left in the data
// folder, and no other file. Only safe while no other copy of the program saves into the same
// folder.
void RemoveLeftoverTemporaries();

// One library entry: five fixed-width fields of single-byte (Windows-1252) characters.
struct EquationRecord {
  std::array<char, 50> Title{};
  std::array<char, 50> Formula{};
  std::array<char, 80> Variables{};
  std::array<char, 30> Description{};
  std::array<char, 2> Reserved{};
  friend bool operator==(const EquationRecord&, const EquationRecord&) = default;
};
static_assert(sizeof(EquationRecord) == kRecordSize);

// Returns the distinct characters of text, in the order they first appear, that Windows-1252 has
// no byte for and that a field would therefore store as "?"; empty when every character fits.
QString UnstorableCharacters(const QString& text);
// Stores text in a field: cut to its width or padded on the right with blanks.
void FitField(std::span<char> field, const QString& text);
// Trims blanks only, at both ends: other white space belongs to what the user typed.
QString TrimBlanks(const QString& text);
// Reads a field: the characters up to the first zero byte, blanks trimmed at both ends.
QString FieldText(std::span<const char> field);
// Builds a record from its four texts with FitField; Reserved stays two zero bytes.
EquationRecord MakeRecord(const QString& title, const QString& formula, const QString& variables,
                          const QString& description);
// An entry is a record whose title reads non-empty.
bool IsEntry(const EquationRecord& record);

// Returns the number of whole records in the file at path (0 when it does not exist).
int RecordCount(const QString& path);
// Reads the library's records 1 to min(RecordCount, LibraryCapacity); creates an empty library
// when there is none. Throws StoreError when it cannot be read.
std::vector<EquationRecord> ReadAllRecords();
// Reads the library's records 1 to min(RecordCount, LibraryCapacity) and no more of the file,
// creating and changing nothing: none when there is no library. Throws StoreError.
std::vector<EquationRecord> ReadLibraryRecords();
// Reads record n of the library; no value when n lies beyond its end. Throws StoreError.
std::optional<EquationRecord> ReadRecord(int n);
// Returns the library's bytes with record n (1 to 15) written as WriteRecord writes it: records
// between the old end and n become zero bytes, a short tail moves behind the new record, and
// Reserved is zero bytes. Throws StoreError for another n.
QByteArray WithRecord(QByteArray library, int n, const EquationRecord& record);
// Writes record n (1 to 15) of the library, replacing the file atomically; records between the old
// end and n become zero bytes, and Reserved is written as zero bytes. Throws StoreError, leaving
// the old library intact.
void WriteRecord(int n, const EquationRecord& record);
// Writes the deletion copy afresh: the library without the selected entry s (1 to 15), closed up,
// given E entries; titled records after a free slot, records past the fifteenth and a short tail
// are kept. Throws StoreError; the library itself is not touched.
void WriteDeletionCopy(int selected, int entries);
// Replaces the library with the deletion copy atomically; the copy is gone afterwards. Throws
// StoreError, leaving the old library intact.
void CommitDeletion();
// Returns the smallest k from 1 to 15 whose record is not an entry, or 16 when all are.
int NextFreeEntry(const std::vector<EquationRecord>& records);

}  // namespace calvex
