#include "store/remembered.h"

#include <sys/stat.h>

#include <QFile>

#include "store/fault_test_support.h"
#include "store/store.h"

namespace calvex::fault_test {
namespace {

class RememberedTest : public DataHomeTest {};

using Values = std::vector<RememberedValue>;

// The file's format: one line per variable, the entry's name and equation first; any text,
// tabs and line breaks included, comes back as it was given.
TEST_F(RememberedTest, KeepsAnyTextInTheDocumentedFormat) {
  const Values values{{"r", "2"}, {"h", "1\t2\\3\n4"}, {"ö", "½"}};
  RememberValues("Cone\tvolume", "3.14 * r ^2 * (h / 3)", values);
  EXPECT_EQ(FileBytes(RememberedFile()),
            "Calvex remembered values 1\n"
            "Cone\\tvolume\t3.14 * r ^2 * (h / 3)\tr\t2\n"
            "Cone\\tvolume\t3.14 * r ^2 * (h / 3)\th\t1\\t2\\\\3\\n4\n"
            "Cone\\tvolume\t3.14 * r ^2 * (h / 3)\t\xc3\xb6\t\xc2\xbd\n");
  EXPECT_EQ(RememberedValues("Cone\tvolume", "3.14 * r ^2 * (h / 3)"), values);
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(RememberedFile()).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Values belong to an entry's name and equation together: a renamed entry or an edited equation
// is offered none, so no value is offered for a variable the equation no longer has.
TEST_F(RememberedTest, AnEditedEquationOrAnotherNameIsOfferedNothing) {
  RememberValues("Loan A", "P * (1 + r) ^ n", {{"P", "1000"}, {"r", "0.05"}, {"n", "10"}});
  RememberValues("Loan B", "P * (1 + r) ^ n", {{"P", "500"}});
  EXPECT_EQ(RememberedValues("Loan A", "P * (1 + r) ^ n"),
            (Values{{"P", "1000"}, {"r", "0.05"}, {"n", "10"}}));
  EXPECT_EQ(RememberedValues("Loan B", "P * (1 + r) ^ n"), (Values{{"P", "500"}}));
  EXPECT_EQ(RememberedValues("Loan A", "P * (1 + r) ^ m"), Values{});
  EXPECT_EQ(RememberedValues("Loan C", "P * (1 + r) ^ n"), Values{});
}

// The values last used replace those kept for the entry; a name given twice keeps its last value.
TEST_F(RememberedTest, TheLastUseReplacesWhatWasKept) {
  RememberValues("Cone", "r * h", {{"r", "2"}, {"h", "3"}});
  RememberValues("Cone", "r * h", {{"r", "5"}, {"r", "6"}});
  EXPECT_EQ(RememberedValues("Cone", "r * h"), (Values{{"r", "6"}}));
}

// The entries used last are kept: once there are too many, the one used longest ago goes.
TEST_F(RememberedTest, KeepsTheEntriesUsedLast) {
  for (int i = 0; i < kRememberedEntries; ++i) {
    RememberValues(QString("E%1").arg(i), "x", {{"x", QString::number(i)}});
  }
  RememberValues("E0", "x", {{"x", "again"}});  // used again: now the newest
  RememberValues("New", "x", {{"x", "1"}});
  EXPECT_EQ(RememberedValues("E0", "x"), (Values{{"x", "again"}}));
  EXPECT_EQ(RememberedValues("E1", "x"), Values{});
  EXPECT_EQ(RememberedValues("E2", "x"), (Values{{"x", "2"}}));
  EXPECT_EQ(RememberedValues("New", "x"), (Values{{"x", "1"}}));
}

// A damaged file is refused with what is wrong where, and never replaced.
TEST_F(RememberedTest, RefusesADamagedFileAndLeavesIt) {
  const QByteArray damaged = "Calvex remembered values 1\nCone\tr * h\tr\n";
  PutFile(RememberedFile(), damaged);
  const QString description =
      QString(
          "The remembered values file \"%1\" is damaged (line 2: 3 fields instead of 4). "
          "Calvex leaves it as it is and offers no values; move it away, and values are "
          "remembered again.")
          .arg(RememberedFile());
  for (const auto& use :
       std::initializer_list<std::function<void()>>{[] { RememberedValues("Cone", "r * h"); },
                                                    [] {
                                                      RememberValues("Cone", "r * h", {{"r", "1"}});
                                                    }}) {
    ExpectStoreError(use, kBadFileFormat, "Store", description);
  }
  EXPECT_EQ(FileBytes(RememberedFile()), damaged);
}

}  // namespace
}  // namespace calvex::fault_test
