// Puts arbitrary bytes in the library file, reads them as the windows do and changes the library
// as they do. Byte 0 picks the change and byte 1 its record number; the rest is the file:
//   0: write back record n as read: every byte stays, but for the two Reserved bytes of record n,
//      which the program always writes as zeros;
//   1: write a new record n: its 212 bytes change, nothing else; beyond the end the records
//      between are zero bytes and a short tail moves behind it;
//   2: delete entry s of E and commit: every other entry stays, in order, and what is never shown
//      (records past the fifteenth, a short tail) stays byte for byte.
// A damaged library must read without a fault and never lose what it held.

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "store/store.h"

namespace calvex::fuzz {
namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

fs::path data_home;

fs::path LibraryFile() { return data_home / "Calvex" / "evate.txt"; }

void RemoveDataHome() {
  std::error_code ignored;
  fs::remove_all(data_home, ignored);
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(static_cast<bool>(file), "the fuzzer can write the library file");
}

Bytes RecordBytes(const EquationRecord& record) {
  return Bytes(reinterpret_cast<const char*>(&record), kRecordSize);
}

std::size_t WholeRecords(const Bytes& bytes) { return bytes.size() / kRecordSize; }

Bytes Chunk(const Bytes& bytes, std::size_t index) {
  return bytes.substr(index * kRecordSize, kRecordSize);
}

// A record's four text fields, all of it but Reserved.
Bytes Texts(const Bytes& record) { return record.substr(0, kRecordSize - 2); }

bool IsEntryBytes(const Bytes& record) {
  EquationRecord parsed;
  std::memcpy(&parsed, record.data(), kRecordSize);
  return IsEntry(parsed);
}

// A field shows every byte it holds up to its first zero byte, blanks at both ends aside: stored
// back, its text gives exactly those bytes.
void CheckShown(std::span<const char> field) {
  const std::string_view held(field.data(), field.size());
  std::string_view shown = held.substr(0, held.find('\0'));
  const std::size_t first = shown.find_first_not_of(' ');
  shown = first == std::string_view::npos
              ? std::string_view{}
              : shown.substr(first, shown.find_last_not_of(' ') - first + 1);
  const QString text = FieldText(field);
  std::vector<char> again(field.size());
  FitField(again, text);
  Bytes expected(shown);
  expected.resize(field.size(), ' ');
  Require(text.size() == static_cast<qsizetype>(shown.size()) &&
              Bytes(again.begin(), again.end()) == expected,
          "a field's text shows every byte it holds", held);
}

void CheckRead(const Bytes& file) {
  const std::vector<EquationRecord> records = ReadAllRecords();
  const std::size_t shown = std::min<std::size_t>(WholeRecords(file), LibraryCapacity);
  Require(records.size() == shown, "the first fifteen whole records are read", file);
  for (std::size_t i = 0; i < records.size(); ++i) {
    Require(RecordBytes(records[i]) == Chunk(file, i), "a record reads as its bytes", file);
    for (const std::span<const char> field :
         {std::span<const char>(records[i].Title), std::span<const char>(records[i].Formula),
          std::span<const char>(records[i].Variables),
          std::span<const char>(records[i].Description)}) {
      CheckShown(field);
    }
  }
  const std::optional<EquationRecord> past_end =
      ReadRecord(static_cast<int>(WholeRecords(file)) + 1);
  Require(!past_end, "no record past the last whole one", file);
}

Bytes ExpectedAfterWrite(const Bytes& before, std::size_t n, const Bytes& stored) {
  const std::size_t whole = WholeRecords(before);
  if (n <= whole)
    return before.substr(0, (n - 1) * kRecordSize) + stored + before.substr(n * kRecordSize);
  return before.substr(0, whole * kRecordSize) + Bytes((n - 1 - whole) * kRecordSize, '\0') +
         stored + before.substr(whole * kRecordSize);
}

void CheckDeletion(const Bytes& before, std::size_t selected, const Bytes& after) {
  const std::size_t shown_before = std::min<std::size_t>(WholeRecords(before), LibraryCapacity);
  std::vector<Bytes> kept;
  for (std::size_t i = 0; i < shown_before; ++i) {
    const Bytes record = Chunk(before, i);
    if (IsEntryBytes(record) && i + 1 != selected) kept.push_back(Texts(record));
  }
  const std::size_t shown_after = std::min<std::size_t>(WholeRecords(after), LibraryCapacity);
  std::vector<Bytes> found;
  for (std::size_t i = 0; i < shown_after; ++i) {
    const Bytes record = Chunk(after, i);
    Require(record.substr(kRecordSize - 2) == Bytes(2, '\0'), "Reserved is written as zeros",
            after);
    if (IsEntryBytes(record)) found.push_back(Texts(record));
  }
  Require(found == kept, "a deletion keeps every other entry, in order", before);
  if (WholeRecords(before) > static_cast<std::size_t>(LibraryCapacity)) {
    const std::size_t hidden = std::size_t{LibraryCapacity} * kRecordSize;
    Require(after.size() == before.size() && after.substr(hidden) == before.substr(hidden),
            "records past the fifteenth stay at their numbers", before);
  } else {
    const Bytes tail = before.substr(WholeRecords(before) * kRecordSize);
    Require(after.size() % kRecordSize == tail.size() &&
                after.compare(after.size() - tail.size(), tail.size(), tail) == 0,
            "a short tail stays at the end", before);
  }
}

void CheckOnlyTheLibrary() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data_home / "Calvex")) {
    names.push_back(entry.path().filename());
  }
  Require(names == std::vector<std::string>{"evate.txt"},
          "a change leaves only the library in the folder");
}

void Run(std::uint8_t change, std::size_t number, const Bytes& file) {
  WriteFile(LibraryFile(), file);
  CheckRead(file);
  const std::size_t whole = WholeRecords(file);
  switch (change % 3) {
    case 0:
      if (number <= whole) {
        WriteRecord(static_cast<int>(number), *ReadRecord(static_cast<int>(number)));
        Bytes expected = file;
        expected[number * kRecordSize - 2] = expected[number * kRecordSize - 1] = '\0';
        Require(ReadFile(LibraryFile()) == expected, "a record written back keeps every byte",
                file);
        break;
      }
      [[fallthrough]];
    case 1: {
      const EquationRecord record = MakeRecord("Fuzz", "(a + c)^2", "a = \r\nc = ", "a new entry");
      WriteRecord(static_cast<int>(number), record);
      Require(ReadFile(LibraryFile()) == ExpectedAfterWrite(file, number, RecordBytes(record)),
              "writing a record changes only its bytes", file);
      break;
    }
    default: {
      const int entries = change / 3 % 17;
      WriteDeletionCopy(static_cast<int>(number), entries);
      Require(ReadFile(LibraryFile()) == file, "the deletion copy leaves the library alone", file);
      CommitDeletion();
      CheckDeletion(file, number, ReadFile(LibraryFile()));
      break;
    }
  }
  CheckOnlyTheLibrary();
  CheckRead(ReadFile(LibraryFile()));
}

}  // namespace
}  // namespace calvex::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace calvex::fuzz;
  // One data home per process, on a memory file system when there is one: every change syncs.
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string name = std::string(base) + "/calvex-fuzz-XXXXXX";
  Require(mkdtemp(name.data()) != nullptr, "the fuzzer can make its data home", name);
  data_home = name;
  setenv("XDG_DATA_HOME", name.c_str(), 1);
  calvex::CreateDataFolder();
  fs::remove(data_home / "Calvex" / "DLM.txt");
  std::atexit(RemoveDataHome);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace calvex::fuzz;
  if (size < 2) return 0;
  const Bytes file(reinterpret_cast<const char*>(data) + 2, size - 2);
  try {
    Run(data[0], 1 + data[1] % calvex::LibraryCapacity, file);
  } catch (const calvex::StoreError& error) {
    Require(false, "the store fails on no file content", error.what());
  }
  return 0;
}
