#pragma once

// The store's few file operations on POSIX calls, each result checked, with the calls that change a
// file behind a table that tests replace to inject a failure. POSIX only: Qt's own file classes
// cannot sync a folder, and QSaveFile in Qt 6.4 can report success after a failed write.

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace calvex {

// The system calls through which the store writes and replaces files.
struct FileCalls {
  int (*make_temp)(char* name_template);  // mkstemp
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
// Returns the calls in use: the system's own unless a test has replaced some of them.
FileCalls& ActiveFileCalls();

// Throws the StoreError for the errno value `error` met while doing `action` on `path`.
[[noreturn]] void ThrowFileError(int error, const QString& action, const QString& path);
// Throws the StoreError for a path that names something other than a regular file (a pipe, a
// device, a folder), which the store neither reads nor writes.
[[noreturn]] void ThrowNotRegularFile(const QString& action, const QString& path);

// A replacement is written to "." + the file's name + kTemporaryMarker + kTemporaryRandomLength
// random letters and digits, beside the file it replaces: a name no user picks, so that the
// leftovers of a killed save can be told from the user's own files.
inline constexpr char kTemporaryMarker[] = ".calvex-save-";
inline constexpr int kTemporaryRandomLength = 6;
// True when name is that of a replacement's temporary file for the file named file_name.
bool IsTemporaryName(const QString& name, const QString& file_name);

// Returns the file that path names once every symbolic link at its end is followed: path itself
// when it is no link. Throws StoreError for a link that cannot be read or loops.
QString ResolvedTarget(const QString& path);

// Returns the length of the file in bytes, 0 when it does not exist; throws StoreError.
qint64 FileLength(const QString& path);
// Reads the whole file, or its first max_bytes when that is given; a missing file is created empty
// when create_missing is set, else reads as no bytes. Anything but a regular file is refused
// without waiting on it (a named pipe would block the reader). Throws StoreError.
QByteArray ReadWholeFile(const QString& path, bool create_missing, qint64 max_bytes = -1);
// Replaces the file at path with bytes so that a crash or failure leaves either the old or the new
// file whole: writes a hidden temporary file beside it, syncs it, renames it over path and syncs
// the folder. When path is a symbolic link, the file it points to is replaced that way, in its own
// folder, and the link stays. The new file takes the permissions of mode_from when that file
// exists, else it is private to the user (0600). A file the user made read-only is not replaced.
// Throws StoreError; a failure before the rename leaves path untouched.
void ReplaceFile(const QString& path, const QByteArray& bytes, const QString& mode_from);
// Renames from over to atomically and syncs the folder; throws StoreError, leaving `to` untouched
// when the rename fails. When either is a symbolic link, the bytes of from replace the file that
// `to` points to as ReplaceFile does, and from is removed afterwards, so that the link stays.
void RenameOver(const QString& from, const QString& to);
// Creates the folder and any missing parent with mode 0700; an existing folder keeps its mode.
// Throws StoreError.
void MakePrivateFolder(const QString& path);
// Creates the file empty, or empties it; refuses anything but a regular file without waiting on
// it. Throws StoreError.
void MakeEmptyFile(const QString& path);

}  // namespace calvex
