#include "store/store.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "store/fault_test_support.h"
#include "store/file_io.h"

namespace calvex {
namespace {

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value)
      : name_(name),
        old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(old_); }

 private:
  void Set(const std::optional<QByteArray>& value) {
    if (value) {
      qputenv(name_, *value);
    } else {
      qunsetenv(name_);
    }
  }
  const char* name_;
  std::optional<QByteArray> old_;
};

// Replaces some of the store's system calls for one scope.
class InjectedCalls {
 public:
  explicit InjectedCalls(const std::function<void(FileCalls&)>& change)
      : saved_(ActiveFileCalls()) {
    change(ActiveFileCalls());
  }
  InjectedCalls(const InjectedCalls&) = delete;
  InjectedCalls& operator=(const InjectedCalls&) = delete;
  ~InjectedCalls() { ActiveFileCalls() = saved_; }

 private:
  FileCalls saved_;
};

QByteArray Bytes(const EquationRecord& record) {
  return QByteArray(reinterpret_cast<const char*>(&record), kRecordSize);
}

// A record as the tests use it: "" is the empty record of zero bytes, any other title an entry.
EquationRecord Rec(const char* title) {
  if (*title == '\0') return EquationRecord{};
  const QString name = QString::fromUtf8(title);
  return MakeRecord(name, "(" + name + " + c)^2", "c = ", "about " + name);
}

// The bytes of records as the program writes them.
QByteArray Records(const std::vector<const char*>& titles) {
  QByteArray bytes;
  for (const char* title : titles) bytes += Bytes(Rec(title));
  return bytes;
}

// A record written by some other program: its Reserved field is not zero.
QByteArray Foreign(const char* title) {
  EquationRecord record = Rec(title);
  record.Reserved = {'R', 'S'};
  return Bytes(record);
}

// A tail shorter than a record.
QByteArray Tail(int size) { return QByteArray(size, 'T'); }

QByteArray Library(int entries) {
  static const char* const kTitles[] = {"A", "B", "C", "D", "E", "F", "G", "H",
                                        "I", "J", "K", "L", "M", "N", "O"};
  return Records({std::begin(kTitles), std::begin(kTitles) + entries});
}

using fault_test::ExpectStoreError;
using fault_test::ModeOf;

// A data home in a fresh temporary folder; the user's own files are never touched.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.isValid()); }

  // Points the data home at a fresh subfolder, for tables whose rows each need a clean folder.
  ScopedEnv FreshHome(const QString& name) {
    EXPECT_TRUE(QDir(home_.path()).mkpath(name));
    return ScopedEnv("XDG_DATA_HOME", (home_.path() + "/" + name).toLocal8Bit());
  }
  QString Home() const { return qEnvironmentVariable("XDG_DATA_HOME"); }
  QString Folder() const { return Home() + "/Calvex"; }
  QString LibraryFile() const { return Folder() + "/evate.txt"; }
  QString CopyFile() const { return Folder() + "/evate2.txt"; }
  QStringList Listing() const {
    return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  static void Put(const QString& path, const QByteArray& bytes) {
    fault_test::PutFile(path, bytes);
  }
  static QByteArray Get(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  QTemporaryDir home_;
  ScopedEnv data_home_{"XDG_DATA_HOME", home_.path().toLocal8Bit()};
};

TEST_F(StoreTest, PathsFollowTheDataHomeOnEveryCall) {
  EXPECT_EQ(SpecialFolderPath(kLocalAppDataFolder), home_.path());
  EXPECT_EQ(DataFolder(), home_.path() + "/Calvex");
  EXPECT_EQ(LibrarySuffix(), "/Calvex/evate.txt");
  EXPECT_EQ(DeletionCopySuffix(), "/Calvex/evate2.txt");
  EXPECT_EQ(MarkerSuffix(), "/Calvex/DLM.txt");
  {
    // The path has no trailing separator, so that the suffixes can be appended.
    ScopedEnv trailing("XDG_DATA_HOME", (home_.path() + "/other/").toLocal8Bit());
    EXPECT_EQ(SpecialFolderPath(kLocalAppDataFolder), home_.path() + "/other");
  }
  // The XDG rules ignore an empty or relative data home as if it were unset.
  for (const std::optional<QByteArray>& data_home :
       {std::optional<QByteArray>(), std::optional<QByteArray>(""),
        std::optional<QByteArray>("share"), std::optional<QByteArray>("./.local/share")}) {
    SCOPED_TRACE(data_home.value_or("unset").toStdString());
    ScopedEnv unused_data_home("XDG_DATA_HOME", data_home);
    ScopedEnv home("HOME", home_.path().toLocal8Bit());
    EXPECT_EQ(SpecialFolderPath(kLocalAppDataFolder), home_.path() + "/.local/share");
    EXPECT_EQ(DataFolder(), home_.path() + "/.local/share/Calvex");
  }
}

// Without a usable per-user folder every operation fails with error 513 before touching a file.
TEST(SpecialFolderPathTest, NoUsablePathIsError513) {
  struct Case {
    const char* name;
    int folder;
    std::optional<QByteArray> data_home;
    std::optional<QByteArray> home;
  };
  const Case kCases[] = {
      {"another folder number", 26, "/tmp", "/tmp"},
      {"relative data home and relative home", kLocalAppDataFolder, "share", "home"},
      {"relative home", kLocalAppDataFolder, std::nullopt, "home"},
      {"no home at all", kLocalAppDataFolder, std::nullopt, std::nullopt},
      {"empty home", kLocalAppDataFolder, "", ""},
  };
  const std::pair<const char*, std::function<void()>> kOperations[] = {
      {"DataFolder", [] { DataFolder(); }},
      {"DataFileExists", [] { DataFileExists(FolderSuffix()); }},
      {"CreateDataFolder", [] { CreateDataFolder(); }},
      {"ReadAllRecords", [] { ReadAllRecords(); }},
      {"ReadRecord", [] { ReadRecord(1); }},
      {"WriteRecord", [] { WriteRecord(1, Rec("A")); }},
      {"WriteDeletionCopy", [] { WriteDeletionCopy(1, 1); }},
      {"CommitDeletion", [] { CommitDeletion(); }},
  };
  const QString kSource = "SpecialFolder";
  const QString kDescription = "The folder path could not be detected";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedEnv data_home("XDG_DATA_HOME", c.data_home);
    ScopedEnv home("HOME", c.home);
    ExpectStoreError([&] { SpecialFolderPath(c.folder); }, 513, kSource, kDescription);
    if (c.folder != kLocalAppDataFolder) continue;
    for (const auto& [name, operation] : kOperations) {
      SCOPED_TRACE(name);
      ExpectStoreError(operation, 513, kSource, kDescription);
    }
  }
}

// Only regular files without a leading dot count, for the folder listing and for a single file.
TEST_F(StoreTest, DataFileExistsCountsOrdinaryFilesOnly) {
  struct Case {
    const char* name;
    std::vector<const char*> files;    // below the data folder; a trailing "/" makes a folder
    bool folder_found, library_found;  // DataFileExists(FolderSuffix()), (LibrarySuffix())
  };
  const Case kCases[] = {
      {"no data folder", {}, false, false},
      {"empty data folder", {"./"}, false, false},
      {"only a subfolder", {"sub/"}, false, false},
      {"only hidden files", {".hidden", ".evate.txt.a1b2c3"}, false, false},
      {"a folder named like the library", {"evate.txt/"}, false, false},
      {"the first-run marker", {"DLM.txt"}, true, false},
      {"the library without the marker", {"evate.txt"}, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv home = FreshHome(c.name);
    for (const char* file : c.files) {
      const QString path = Folder() + "/" + file;
      if (path.endsWith('/')) {
        ASSERT_TRUE(QDir().mkpath(path));
      } else {
        Put(path, {});
      }
    }
    EXPECT_EQ(DataFileExists(FolderSuffix()), c.folder_found);
    EXPECT_EQ(DataFileExists(LibrarySuffix()), c.library_found);
  }
}

TEST_F(StoreTest, CreateDataFolderMakesPrivateFoldersAndEmptyMarker) {
  // A data home that does not exist yet is created private as well.
  ScopedEnv missing_home("XDG_DATA_HOME", (home_.path() + "/new/share").toLocal8Bit());
  CreateDataFolder();
  for (const QString& folder : {home_.path() + "/new", Home(), Folder()}) {
    SCOPED_TRACE(folder.toStdString());
    EXPECT_EQ(ModeOf(folder), 0700u);
  }
  EXPECT_EQ(Listing(), QStringList{"DLM.txt"});
  EXPECT_EQ(Get(Folder() + "/DLM.txt"), QByteArray());
  EXPECT_TRUE(DataFileExists(FolderSuffix()));
}

TEST_F(StoreTest, CreateDataFolderKeepsAnExistingFolderAndEmptiesTheMarker) {
  Put(Folder() + "/DLM.txt", "left over");
  Put(LibraryFile(), Library(2));
  ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0750), 0);
  CreateDataFolder();
  EXPECT_EQ(ModeOf(Folder()), 0750u);
  EXPECT_EQ(Get(Folder() + "/DLM.txt"), QByteArray());
  EXPECT_EQ(Get(LibraryFile()), Library(2));
}

// Only the temporary files of cut-short saves go; everything a user or another program put there
// stays, the library first of all, hidden files named like a backup of it too.
TEST_F(StoreTest, LeftoverTemporariesOfKilledSavesAreRemoved) {
  Put(LibraryFile(), Library(2));
  const QStringList kept = {".evate.txt.a1B2c3",
                            ".evate.txt.backup",
                            ".evate2.txt.Zz9Yy8",
                            ".evate.txt.calvex-save-a1B2c",
                            ".evate.txt.calvex-save-a1B2c3d",
                            ".evate.txt.calvex-save-a1B.c3",
                            ".EVATE.TXT.calvex-save-a1B2c3",
                            ".keep",
                            "DLM.txt",
                            "evate.txt.calvex-save-a1B2c3"};
  for (const QString& name : kept) Put(Folder() + "/" + name, "x");
  for (const char* name :
       {".evate.txt.calvex-save-a1B2c3", ".evate2.txt.calvex-save-Zz9Yy8",
        ".undo-journal.txt.calvex-save-q1W2e3", ".remembered-values.txt.calvex-save-R4t5Y6"}) {
    Put(Folder() + "/" + name, "x");
  }
  RemoveLeftoverTemporaries();
  QStringList expected = kept + QStringList{"evate.txt"};
  QStringList listing = Listing();
  expected.sort();
  listing.sort();
  EXPECT_EQ(listing, expected);
  EXPECT_EQ(Get(LibraryFile()), Library(2));
}

TEST_F(StoreTest, CreateDataFolderFailsWhenAFileHoldsItsName) {
  Put(Folder(), "not a folder");
  ExpectStoreError(CreateDataFolder, kPathNotFound, "Store",
                   "Cannot create the folder \"" + Folder() + "\": Not a directory");
}

// The worked record of the format: a 4-character title, "(a + c)^n1", three variable lines and
// an empty description, laid out byte range by byte range.
TEST_F(StoreTest, WorkedRecordMatchesItsByteLayout) {
  struct Range {
    int first, last;
    QByteArray content;
  };
  const Range kLayout[] = {
      {0, 3, "Area"},
      {4, 49, QByteArray(46, ' ')},
      {50, 59, "(a + c)^n1"},
      {60, 99, QByteArray(40, ' ')},
      {100, 116, "a = \r\nc = \r\nn1 = "},
      {117, 179, QByteArray(63, ' ')},
      {180, 209, QByteArray(30, ' ')},
      {210, 211, QByteArray(2, '\0')},
  };
  QByteArray golden;
  for (const Range& range : kLayout) {
    ASSERT_EQ(golden.size(), range.first);
    ASSERT_EQ(range.content.size(), range.last - range.first + 1);
    golden += range.content;
  }

  Put(LibraryFile(), {});
  WriteRecord(1, MakeRecord("Area", "(a + c)^n1", "a = \r\nc = \r\nn1 = ", ""));
  EXPECT_EQ(Get(LibraryFile()), golden);

  const std::optional<EquationRecord> back = ReadRecord(1);
  ASSERT_TRUE(back);
  EXPECT_EQ(FieldText(back->Title), "Area");
  EXPECT_EQ(FieldText(back->Formula), "(a + c)^n1");
  // Trimming takes the blank after the last "=" only; the inner lines keep their " = ".
  EXPECT_EQ(FieldText(back->Variables), "a = \r\nc = \r\nn1 =");
  EXPECT_EQ(FieldText(back->Description), "");
}

// Text enters a field cut to its width or padded with blanks, one Windows-1252 byte a character.
TEST(FieldTest, FitFieldCutsPadsAndEncodes) {
  struct Case {
    const char* name;
    QString text;
    QByteArray stored;  // six bytes
  };
  const Case kCases[] = {
      {"padded", "ab", "ab    "},
      {"cut", "abcdefgh", "abcdef"},
      {"empty", "", "      "},
      {"leading blanks kept", "  ab", "  ab  "},
      {"e acute", QString::fromUtf8("caf\u00e9"), "caf\xe9  "},
      {"euro sign", QString::fromUtf8("\u20ac5"),
       "\x80"
       "5    "},
      {"outside the code page", QString::fromUtf8("\u03a9=1"), "?=1   "},
      {"beyond 16 bits, one place", QString::fromUtf8("\U0001F600x"), "?x    "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::array<char, 6> field;
    field.fill('\0');
    FitField(field, c.text);
    EXPECT_EQ(QByteArray(field.data(), field.size()), c.stored);
  }
}

// The windows warn before storing what a field would turn into "?": the characters listed are
// exactly those that do not come back from a field as they went in.
TEST(FieldTest, UnstorableCharactersAreThoseAFieldCannotGiveBack) {
  struct Case {
    const char* name;
    QString text;
    QString unstorable;
  };
  const Case kCases[] = {
      {"plain text", "(a + c)^2 = x?", ""},
      {"Latin-1 and the code page's own high half",
       QString::fromUtf8("caf\u00e9 \u20ac5 \u201equoted\u201c \u2122 \u0178 \u00ff"), ""},
      {"the five undefined bytes, which read back as themselves",
       QString::fromUtf8("\u0081\u008d\u008f\u0090\u009d"), ""},
      {"each once, in the order first seen", QString::fromUtf8("\u03a9\u2192x \u03a9 \u2190\u2192"),
       QString::fromUtf8("\u03a9\u2192\u2190")},
      {"control characters the code page gives other letters", QString::fromUtf8("\u0080\u0085a"),
       QString::fromUtf8("\u0080\u0085")},
      {"beyond 16 bits", QString::fromUtf8("x\U0001F600y\U0001F600"),
       QString::fromUtf8("\U0001F600")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnstorableCharacters(c.text), c.unstorable);
  }
  for (char32_t character = 1; character < 0x10000; ++character) {
    if (character >= 0xD800 && character < 0xE000) continue;  // surrogates are no characters
    const QString text = QString::fromUcs4(&character, 1);
    std::array<char, 1> field{};
    FitField(field, text);
    const bool comes_back = FieldText(field) == text || (character == ' ' && field[0] == ' ');
    ASSERT_EQ(UnstorableCharacters(text).isEmpty(), comes_back)
        << "U+" << std::hex << static_cast<int>(character);
  }
}

// Text leaves a field up to its first zero byte, with blanks (only blanks) trimmed at both ends.
TEST(FieldTest, FieldTextStopsAtZeroAndTrimsBlanks) {
  struct Case {
    const char* name;
    QByteArray field;
    QString text;
  };
  const Case kCases[] = {
      {"zero bytes", QByteArray(6, '\0'), ""},
      {"blanks", QByteArray(6, ' '), ""},
      {"blanks trimmed both ends", "  ab  ", "ab"},
      {"stops at the first zero", QByteArray("ab\0cd ", 6), "ab"},
      {"line breaks kept", "x =\r\n ", "x =\r\n"},
      {"e acute", "caf\xe9  ", QString::fromUtf8("caf\u00e9")},
      {"euro sign", "\x80", QString::fromUtf8("\u20ac")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FieldText(std::span<const char>(c.field.constData(), c.field.size())), c.text);
  }
}

// A field written by another program reads and stores back unchanged, whatever its bytes, even
// those the code page leaves undefined.
TEST(FieldTest, EveryByteSurvivesReadingAndStoringBack) {
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == ' ') continue;
    SCOPED_TRACE(byte);
    const char stored[1] = {static_cast<char>(byte)};
    std::array<char, 1> again{};
    FitField(again, FieldText(stored));
    EXPECT_EQ(again[0], stored[0]);
  }
}

TEST(FieldTest, MakeRecordCutsEachFieldToItsWidth) {
  const QString long_text(100, 'x');
  const EquationRecord record = MakeRecord(long_text, long_text, long_text, long_text);
  EXPECT_EQ(FieldText(record.Title), long_text.left(50));
  EXPECT_EQ(FieldText(record.Formula), long_text.left(50));
  EXPECT_EQ(FieldText(record.Variables), long_text.left(80));
  EXPECT_EQ(FieldText(record.Description), long_text.left(30));
  EXPECT_EQ(record.Reserved, (std::array<char, 2>{}));
}

TEST_F(StoreTest, ReadsWholeRecordsOnly) {
  EXPECT_EQ(RecordCount(LibraryFile()), 0);
  const QByteArray file = Records({"A"}) + Tail(88);  // 300 bytes
  Put(LibraryFile(), file);
  EXPECT_EQ(RecordCount(LibraryFile()), 1);
  EXPECT_EQ(ReadAllRecords(), std::vector{Rec("A")});
  EXPECT_EQ(ReadRecord(1), Rec("A"));
  EXPECT_FALSE(ReadRecord(2).has_value());
  EXPECT_EQ(Get(LibraryFile()), file);

  // A library longer than the window's fifteen labels shows its first fifteen records.
  Put(LibraryFile(), Library(15) + Records({"P", "Q"}));
  EXPECT_EQ(ReadAllRecords().size(), 15u);
  EXPECT_EQ(ReadAllRecords().back(), Rec("O"));
}

TEST_F(StoreTest, ReadingCreatesAMissingLibraryEmpty) {
  const std::pair<const char*, std::function<bool()>> kReads[] = {
      {"ReadAllRecords", [] { return ReadAllRecords().empty(); }},
      {"ReadRecord", [] { return !ReadRecord(3).has_value(); }},
  };
  for (const auto& [name, read_nothing] : kReads) {
    SCOPED_TRACE(name);
    const ScopedEnv home = FreshHome(name);
    ExpectStoreError(read_nothing, kPathNotFound, "Store",
                     "Cannot open \"" + LibraryFile() + "\": No such file or directory");
    ASSERT_TRUE(QDir().mkpath(Folder()));
    EXPECT_TRUE(read_nothing());
    EXPECT_EQ(Get(LibraryFile()), QByteArray());
  }
}

// The next free entry is the first of the fifteen records whose title reads empty.
TEST(NextFreeEntryTest, FindsTheFirstRecordWithoutTitle) {
  struct Case {
    const char* name;
    std::vector<const char*> titles;
    int next;
  };
  const Case kCases[] = {
      {"empty library", {}, 1},
      {"three entries", {"A", "B", "C"}, 4},
      {"fifteen entries: full",
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"},
       16},
      {"the free slot a deletion leaves", {"A", "C", ""}, 3},
      {"a free slot before titles", {"A", "", "C"}, 2},
      {"a title of blanks", {"A", "   ", "C"}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<EquationRecord> records;
    for (const char* title : c.titles) records.push_back(Rec(title));
    EXPECT_EQ(NextFreeEntry(records), c.next);
  }
}

// Writing a record changes its 212 bytes and nothing else; a record beyond the end is reached
// through empty records, and what the program never reads (records past the fifteenth, a short
// tail) stays byte for byte.
TEST_F(StoreTest, WriteRecordChangesOnlyItsRecord) {
  EquationRecord written = Rec("X");
  written.Reserved = {'R', 'S'};  // the program always writes Reserved as zero bytes
  struct Case {
    const char* name;
    std::optional<QByteArray> before;
    int n;
    QByteArray after;
  };
  const QByteArray past_fifteen = Foreign("P") + Foreign("Q") + Tail(100);
  const Case kCases[] = {
      {"no library yet", std::nullopt, 1, Records({"X"})},
      {"empty library", QByteArray(), 1, Records({"X"})},
      {"replaces in place", Records({"A", "B", "C"}), 2, Records({"A", "X", "C"})},
      {"appends", Records({"A"}), 2, Records({"A", "X"})},
      {"empty records between", Records({"A"}), 4, Records({"A", "", "", "X"})},
      {"short tail stays at the end", Records({"A", "B"}) + Tail(88), 2,
       Records({"A", "X"}) + Tail(88)},
      {"short tail moves behind a new record", Records({"A"}) + Tail(88), 3,
       Records({"A", "", "X"}) + Tail(88)},
      {"records past the fifteenth kept", Library(15) + past_fifteen, 2,
       Records({"A", "X", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"}) +
           past_fifteen},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv home = FreshHome(c.name);
    ASSERT_TRUE(QDir().mkpath(Folder()));
    if (c.before) Put(LibraryFile(), *c.before);
    WriteRecord(c.n, written);
    EXPECT_EQ(Get(LibraryFile()), c.after);
    EXPECT_EQ(Listing(), QStringList{"evate.txt"});  // no temporary file left behind
  }
}

TEST_F(StoreTest, RecordNumbersOutsideTheLibraryAreRefused) {
  Put(LibraryFile(), Library(15));
  for (int n : {-1, 0, 16}) {
    SCOPED_TRACE(n);
    const QString description = QString("Bad record number %1").arg(n);
    ExpectStoreError([n] { WriteRecord(n, Rec("X")); }, kBadRecordNumber, "Store", description);
    ExpectStoreError([n] { WriteDeletionCopy(n, 15); }, kBadRecordNumber, "Store", description);
  }
  ExpectStoreError([] { ReadRecord(0); }, kBadRecordNumber, "Store", "Bad record number 0");
  EXPECT_EQ(Get(LibraryFile()), Library(15));
  EXPECT_EQ(Listing(), QStringList{"evate.txt"});
}

// Deleting entry s of E closes the entries up over it and keeps E records; only the four text
// fields are carried over. The library changes only when the deletion is committed.
TEST_F(StoreTest, DeletionClosesUpOverTheSelectedEntry) {
  struct Case {
    const char* name;
    QByteArray library;
    int selected, entries;
    QByteArray copy;
  };
  const QByteArray twelve_free(12 * kRecordSize, '\0');
  const Case kCases[] = {
      {"middle of three", Records({"A", "B", "C"}), 2, 3, Records({"A", "C", ""})},
      {"last of three", Records({"A", "B", "C"}), 3, 3, Records({"A", "B", ""})},
      {"first, before a free slot", Records({"A", "B", ""}), 1, 2, Records({"B", ""})},
      {"beyond the entries drops the free slot", Records({"A", "B", ""}), 3, 2,
       Records({"A", "B"})},
      {"beyond the file", Records({"A", "B"}), 9, 2, Records({"A", "B"})},
      {"the only entry", Records({"A"}), 1, 1, Records({""})},
      {"Reserved is not carried", Foreign("A") + Foreign("B"), 1, 2, Records({"B", ""})},
      // A titled record after a free slot is an entry too: kept in order, or deleted when chosen.
      {"titles after a free slot kept", Records({"A", "", "C", "D"}), 1, 1,
       Records({"", "C", "D"})},
      {"title after a free slot selected", Records({"A", "", "C", ""}), 3, 1, Records({"A"})},
      {"free slot before a title selected", Records({"A", "", "C"}), 2, 1, Records({"A", "", "C"})},
      // What is never read stays: a short tail at the end, records past the fifteenth at their
      // numbers.
      {"short tail kept", Records({"A", "B", "C"}) + Tail(88), 1, 3,
       Records({"B", "C", ""}) + Tail(88)},
      {"records past the fifteenth kept",
       Records({"A", "B", "C"}) + twelve_free + Foreign("P") + Tail(10), 1, 3,
       Records({"B", "C", ""}) + twelve_free + Foreign("P") + Tail(10)},
      {"full library with records past the fifteenth", Library(15) + Foreign("P"), 15, 15,
       Library(14) + Records({""}) + Foreign("P")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv home = FreshHome(c.name);
    Put(LibraryFile(), c.library);
    Put(CopyFile(), Library(4));  // left by a cancelled deletion; none of it may survive
    WriteDeletionCopy(c.selected, c.entries);
    EXPECT_EQ(Get(CopyFile()), c.copy);
    EXPECT_EQ(Get(LibraryFile()), c.library);
    CommitDeletion();
    EXPECT_EQ(Get(LibraryFile()), c.copy);
    EXPECT_EQ(Listing(), QStringList{"evate.txt"});
  }
}

TEST_F(StoreTest, CommitWithoutACopyLeavesTheLibrary) {
  Put(LibraryFile(), Library(3));
  ExpectStoreError(CommitDeletion, kPathNotFound, "Store",
                   "Cannot replace \"" + LibraryFile() + "\": No such file or directory");
  EXPECT_EQ(Get(LibraryFile()), Library(3));
}

// Calls that fail the way a full disk or a failing device makes them fail.
ssize_t WriteUntilDiskFull(int fd, const void* data, size_t size) {
  if (size > 1) return ::write(fd, data, size / 2);
  errno = ENOSPC;
  return -1;
}
int NoRoomForAFile(char*) {
  errno = EDQUOT;
  return -1;
}
int FileSyncFails(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) return ::fsync(fd);
  errno = EIO;
  return -1;
}
int FolderSyncFails(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode)) return ::fsync(fd);
  errno = EIO;
  return -1;
}
int CloseFails(int fd) {
  ::close(fd);
  errno = EIO;
  return -1;
}
int RenameFails(const char*, const char*) {
  errno = EIO;
  return -1;
}

// Any step of replacing a file that fails leaves the old file byte for byte and no temporary file.
TEST_F(StoreTest, FailedReplacementLeavesTheOldFile) {
  struct Failure {
    const char* name;
    std::function<void(FileCalls&)> inject;
    int number;
    const char* description;  // %1: the file being replaced
    bool in_rename = false;   // committing only renames, so it meets no other failure
  };
  const Failure kFailures[] = {
      {"disk full while writing", [](FileCalls& c) { c.write = WriteUntilDiskFull; }, kDiskFull,
       "Cannot write \"%1\": No space left on device"},
      {"no room for the temporary file", [](FileCalls& c) { c.make_temp = NoRoomForAFile; },
       kDiskFull, "Cannot create a temporary file for \"%1\": Disk quota exceeded"},
      {"sync fails", [](FileCalls& c) { c.fsync = FileSyncFails; }, kFileAccessError,
       "Cannot flush \"%1\": Input/output error"},
      {"close fails", [](FileCalls& c) { c.close = CloseFails; }, kFileAccessError,
       "Cannot close \"%1\": Input/output error"},
      {"rename fails", [](FileCalls& c) { c.rename = RenameFails; }, kFileAccessError,
       "Cannot replace \"%1\": Input/output error", true},
  };
  struct Operation {
    const char* name;
    std::function<void()> run;
    QString target;
    bool only_renames = false;
  };
  const Operation kOperations[] = {
      {"WriteRecord", [] { WriteRecord(2, Rec("X")); }, LibraryFile()},
      {"WriteDeletionCopy", [] { WriteDeletionCopy(1, 3); }, CopyFile()},
      {"CommitDeletion", CommitDeletion, LibraryFile(), true},
  };
  Put(LibraryFile(), Library(3) + Tail(7));
  Put(CopyFile(), Library(2));
  const QStringList listing = Listing();
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    for (const Operation& operation : kOperations) {
      if (operation.only_renames && !failure.in_rename) continue;
      SCOPED_TRACE(operation.name);
      InjectedCalls injected(failure.inject);
      ExpectStoreError(operation.run, failure.number, "Store",
                       QString(failure.description).arg(operation.target));
      EXPECT_EQ(Get(LibraryFile()), Library(3) + Tail(7));
      EXPECT_EQ(Get(CopyFile()), Library(2));
      EXPECT_EQ(Listing(), listing);
    }
  }
}

// A folder that cannot be synced after the rename is reported apart from a failure: the change is
// in place (the file holds it, the copy of a deletion is gone), but it may not survive a power
// loss, which the windows tell as such.
TEST_F(StoreTest, FailedFolderSyncIsReportedAsAChangeInPlace) {
  struct Case {
    const char* name;
    std::function<void()> run;
    QByteArray library;  // the library afterwards, from Library(2)
    bool through_link = false;
  };
  const Case kCases[] = {
      {"WriteRecord", [] { WriteRecord(3, Rec("C")); }, Library(3)},
      {"CommitDeletion", CommitDeletion, Records({"B", ""})},
      {"CommitDeletion through a link", CommitDeletion, Records({"B", ""}), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv home = FreshHome(c.name);
    ASSERT_TRUE(QDir().mkpath(Folder()));
    QString library_file = LibraryFile();
    if (c.through_link) {
      library_file = Home() + "/library.txt";
      ASSERT_TRUE(QFile::link(library_file, LibraryFile()));
    }
    Put(library_file, Library(2));
    WriteDeletionCopy(1, 2);
    InjectedCalls injected([](FileCalls& calls) { calls.fsync = FolderSyncFails; });
    try {
      c.run();
      ADD_FAILURE() << "nothing told";
    } catch (const FolderNotSynced& error) {
      EXPECT_EQ(error.Number(), kFileAccessError);
      EXPECT_EQ(error.Description(),
                "Cannot sync the folder of \"" + LibraryFile() + "\": Input/output error");
    }
    EXPECT_EQ(Get(library_file), c.library);
    const bool deleted = c.library != Library(3);
    EXPECT_EQ(QFile::exists(CopyFile()), !deleted);
  }
}

// What a StoreError thrown in another process said, if one was thrown.
struct Outcome {
  bool threw = false;
  int number = 0;
  QString description;
};

// Runs body in a child process, as user "nobody" when the tests run as root: root ignores the
// modes of folders and files, so only an ordinary user meets a read-only folder.
Outcome RunUnprivileged(const std::function<void()>& body) {
  const fault_test::ChildEnd end = fault_test::RunChild([&](int report_fd) {
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0) {
        ::_exit(3);
      }
    }
    QByteArray report = "none";
    try {
      body();
    } catch (const StoreError& error) {
      report = QByteArray::number(error.Number()) + "\n" + error.Description().toUtf8();
    } catch (...) {
      ::_exit(2);
    }
    fault_test::Report(report_fd, report);
  });
  EXPECT_TRUE(end.ExitedCleanly()) << "child status " << end.status;
  const QByteArray& report = end.report;
  if (report == "none" || report.isEmpty()) return {};
  const qsizetype line_end = report.indexOf('\n');
  return {true, report.left(line_end).toInt(), QString::fromUtf8(report.mid(line_end + 1))};
}

// Hands a tree to user "nobody" when the tests run as root, so that its modes bind that user.
void GiveToUnprivilegedUser(const QString& root) {
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  QStringList paths{root};
  for (const QString& name :
       QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    paths << root + "/" + name;
  }
  for (const QString& path : paths) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
  }
}

void SetMode(const QString& path, mode_t mode) {
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Folders and files the user has made read-only are not changed, and the failure says why.
TEST_F(StoreTest, ReadOnlyFilesAndFoldersAreLeftAlone) {
  if (::geteuid() == 0 && ::getpwnam("nobody") == nullptr) {
    GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
  }
  struct Case {
    const char* name;
    const char* path;  // whose mode changes: "" for the data folder
    mode_t mode;
    std::function<void()> operation;
    const char* description;  // %1: the data folder
    bool commits = false;     // needs a deletion copy to commit
  };
  const Case kCases[] = {
      {"write into a read-only folder", "", 0500, [] { WriteRecord(4, Rec("X")); },
       "Cannot create a temporary file for \"%1/evate.txt\": Permission denied"},
      {"copy into a read-only folder", "", 0500, [] { WriteDeletionCopy(1, 3); },
       "Cannot create a temporary file for \"%1/evate2.txt\": Permission denied"},
      {"commit in a read-only folder", "", 0500, CommitDeletion,
       "Cannot replace \"%1/evate.txt\": Permission denied", true},
      {"marker in a read-only folder", "", 0500, CreateDataFolder,
       "Cannot create \"%1/DLM.txt\": Permission denied"},
      {"write over a read-only library", "evate.txt", 0400, [] { WriteRecord(1, Rec("X")); },
       "Cannot replace \"%1/evate.txt\": Permission denied"},
      {"commit over a read-only library", "evate.txt", 0400, CommitDeletion,
       "Cannot replace \"%1/evate.txt\": Permission denied", true},
      {"read an unreadable library", "evate.txt", 0000, [] { ReadAllRecords(); },
       "Cannot open \"%1/evate.txt\": Permission denied"},
  };
  // The temporary folder is private to root; user "nobody" must be able to reach into it.
  SetMode(home_.path(), 0755);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv home = FreshHome(c.name);
    SetMode(Home(), 0755);
    Put(LibraryFile(), Library(3));
    if (c.commits) Put(CopyFile(), Library(2));
    GiveToUnprivilegedUser(Folder());
    const QString changed = Folder() + (*c.path ? QString("/") + c.path : QString());
    const QStringList listing = Listing();
    SetMode(changed, c.mode);

    const Outcome outcome = RunUnprivileged(c.operation);
    SetMode(changed, *c.path ? 0600 : 0700);
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.number, kPermissionDenied);
    EXPECT_EQ(outcome.description, QString(c.description).arg(Folder()));
    EXPECT_EQ(Get(LibraryFile()), Library(3));
    EXPECT_EQ(Listing(), listing);
  }
}

// A library linked into another folder (a synced one, say) stays a link: each save replaces the
// file it points to, atomically and in that file's folder, and leaves nothing behind in either.
TEST_F(StoreTest, SavesThroughALinkReplaceTheFileItPointsTo) {
  struct Case {
    const char* name;
    const char* link;  // what the library's link says; %1 is the data home
    bool chained;      // synced/link.txt, itself a link to library.txt, stands between
  };
  const Case kCases[] = {
      {"absolute link", "%1/synced/library.txt", false},
      {"relative link", "../synced/library.txt", false},
      {"link to a link", "../synced/link.txt", true},
  };
  struct Operation {
    const char* name;
    std::function<void()> run;
    QByteArray library;  // the library afterwards, from Library(2)
  };
  const Operation kOperations[] = {
      {"WriteRecord", [] { WriteRecord(3, Rec("C")); }, Library(3)},
      {"deletion",
       [] {
         WriteDeletionCopy(1, 2);
         CommitDeletion();
       },
       Records({"B", ""})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const Operation& operation : kOperations) {
      SCOPED_TRACE(operation.name);
      const ScopedEnv home = FreshHome(QString(c.name) + " " + operation.name);
      const QString synced = Home() + "/synced";
      ASSERT_TRUE(QDir().mkpath(Folder()));
      Put(synced + "/library.txt", Library(2));
      QStringList synced_files{"library.txt"};
      if (c.chained) {
        ASSERT_TRUE(QFile::link("library.txt", synced + "/link.txt"));
        synced_files << "link.txt";
      }
      const QString link = QString(c.link).arg(Home());
      ASSERT_TRUE(QFile::link(link, LibraryFile()));

      operation.run();
      EXPECT_EQ(QFileInfo(LibraryFile()).isSymLink(), true);
      char text[4096] = {};
      EXPECT_EQ(::readlink(QFile::encodeName(LibraryFile()).constData(), text, sizeof text - 1),
                QFile::encodeName(link).size());
      EXPECT_EQ(QFile::decodeName(text), link);
      EXPECT_EQ(Get(synced + "/library.txt"), operation.library);
      EXPECT_EQ(Listing(), QStringList{"evate.txt"});
      EXPECT_EQ(
          QDir(synced).entryList(
              QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
          synced_files);
    }
  }
}

// A named pipe (or anything but a regular file) at a file's name is refused at once with a clear
// failure, instead of freezing the window that waits for it to open or to end.
TEST_F(StoreTest, OnlyRegularFilesAreOpened) {
  struct Case {
    const char* name;
    const char* pipe;  // the file that is a named pipe
    std::function<void()> operation;
    const char* description;  // %1: the data folder
  };
  const Case kCases[] = {
      {"read the library", "evate.txt", [] { ReadAllRecords(); },
       "Cannot open \"%1/evate.txt\": Not a regular file"},
      {"read a record", "evate.txt", [] { ReadRecord(1); },
       "Cannot open \"%1/evate.txt\": Not a regular file"},
      {"write a record", "evate.txt", [] { WriteRecord(1, Rec("X")); },
       "Cannot read \"%1/evate.txt\": Not a regular file"},
      {"write the deletion copy", "evate.txt", [] { WriteDeletionCopy(1, 1); },
       "Cannot open \"%1/evate.txt\": Not a regular file"},
      {"commit a pipe", "evate2.txt", CommitDeletion,
       "Cannot replace \"%1/evate2.txt\": Not a regular file"},
      {"make the marker", "DLM.txt", CreateDataFolder,
       "Cannot create \"%1/DLM.txt\": Not a regular file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv home = FreshHome(c.name);
    ASSERT_TRUE(QDir().mkpath(Folder()));
    const QString pipe = Folder() + "/" + c.pipe;
    if (pipe != LibraryFile()) Put(LibraryFile(), Library(1));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    Outcome outcome;
    std::atomic<bool> done = false;
    std::thread operation([&] {
      try {
        c.operation();
      } catch (const StoreError& error) {
        outcome = {true, error.Number(), error.Description()};
      }
      done = true;
    });
    // Should the operation wait on the pipe for a reader or a writer, this lets it go on.
    while (!done) {
      const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    operation.join();
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.number, kFileAccessError);
    EXPECT_EQ(outcome.description, QString(c.description).arg(Folder()));
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    if (pipe != LibraryFile()) {
      EXPECT_EQ(Get(LibraryFile()), Library(1));
    }
  }
}

}  // namespace
}  // namespace calvex
