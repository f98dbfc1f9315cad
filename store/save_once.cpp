// Makes one change of the library in the data home its environment names, and nothing else, for
// tests that watch the system calls of a save from outside the process:
//   store_save_once write|copy|commit|undoable
// "write" writes record 2, "copy" writes the deletion copy without entry 1, "commit" commits it,
// "undoable" writes record 2 as an edit noted in the undo journal.
// Exits 1 with the error on standard error when the store fails, 2 on a wrong argument.

#include <cstdio>
#include <cstring>

#include "store/store.h"
#include "store/undo_journal.h"

int main(int argc, char** argv) {
  using namespace calvex;
  if (argc != 2) return 2;
  try {
    if (std::strcmp(argv[1], "write") == 0) {
      WriteRecord(2, MakeRecord("Saved", "(a + c)^2", "a = \r\nc = ", "one save"));
    } else if (std::strcmp(argv[1], "copy") == 0) {
      WriteDeletionCopy(1, 2);
    } else if (std::strcmp(argv[1], "commit") == 0) {
      CommitDeletion();
    } else if (std::strcmp(argv[1], "undoable") == 0) {
      WriteRecordUndoably(ChangeKind::kEdit, 2,
                          MakeRecord("Edited", "(a + c)^3", "a = \r\nc = ", "noted first"));
    } else {
      return 2;
    }
  } catch (const StoreError& error) {
    std::fprintf(stderr, "store error %d: %s\n", error.Number(), error.what());
    return 1;
  }
  return 0;
}
