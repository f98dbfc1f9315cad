#include "app/library_commands.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/solve.h"
#include "engine/steps.h"
#include "store/file_io.h"
#include "store/store.h"

namespace calvex {

namespace {

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

int Fail(const QString& message) {
  Print(stderr, QStringLiteral("calvex: ") + message);
  return 1;
}

// The engine as the windows use it; its one message box goes to standard error.
Engine ShellEngine() {
  return Engine([](std::string_view text, std::string_view title) {
    Print(stderr, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())) +
                      QStringLiteral(": ") +
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  });
}

// The library's records 1 to 15 as they are on disk; none when there is no library.
std::vector<EquationRecord> ReadLibrary() {
  const QString path = SpecialFolderPath(kLocalAppDataFolder) + LibrarySuffix();
  const QByteArray bytes = ReadWholeFile(path, /*create_missing=*/false);
  std::vector<EquationRecord> records;
  for (qsizetype at = 0; at + kRecordSize <= bytes.size() && records.size() < LibraryCapacity;
       at += kRecordSize) {
    EquationRecord record;
    std::memcpy(&record, bytes.constData() + at, kRecordSize);
    records.push_back(record);
  }
  return records;
}

}  // namespace

int ListEntries() {
  try {
    const std::vector<EquationRecord> records = ReadLibrary();
    for (std::size_t k = 0; k < records.size(); ++k) {
      if (!IsEntry(records[k])) continue;
      Print(stdout, QStringLiteral("%1\t%2\t%3")
                        .arg(k + 1)
                        .arg(FieldText(records[k].Title), FieldText(records[k].Formula)));
    }
    return 0;
  } catch (const StoreError& failure) {
    return Fail(failure.Description());
  }
}

int ComputeEntry(const QString& entry, const QStringList& assignments,
                 const std::optional<QString>& solve_for, const std::optional<QString>& result) {
  std::vector<EquationRecord> records;
  try {
    records = ReadLibrary();
  } catch (const StoreError& failure) {
    return Fail(failure.Description());
  }
  // A number picks the entry by its place, anything else by its name.
  const EquationRecord* chosen = nullptr;
  bool is_number = false;
  const int number = entry.toInt(&is_number);
  for (std::size_t k = 0; k < records.size() && !chosen; ++k) {
    const bool match = is_number ? number == static_cast<int>(k) + 1
                                 : FieldText(records[k].Title) == entry.trimmed();
    if (match && IsEntry(records[k])) chosen = &records[k];
  }
  if (!chosen) return Fail(QStringLiteral("no entry \"%1\" in the library").arg(entry));

  // name=value pairs; a name may be given with its blanks, as in the dialog.
  std::vector<std::pair<QString, QString>> values;
  for (const QString& assignment : assignments) {
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    if (equals <= 0) return Fail(QStringLiteral("\"%1\" is not name=value").arg(assignment));
    values.emplace_back(TrimBlanks(assignment.left(equals)),
                        TrimBlanks(assignment.mid(equals + 1)));
  }
  // Each variable line's name is what stands before its first "="; the values go in line by line,
  // every occurrence replaced, as the dialog puts them in.
  QString equation = FieldText(chosen->Formula);
  const QStringList lines =
      FieldText(chosen->Variables).split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
  for (const QString& line : lines) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    const QString name = TrimBlanks(line.left(equals));
    if (name.isEmpty() || (solve_for && name == *solve_for)) continue;
    const auto given = std::find_if(values.begin(), values.end(),
                                    [&](const auto& value) { return value.first == name; });
    if (given == values.end())
      return Fail(QStringLiteral("no value for the variable %1").arg(name));
    equation.replace(name, given->second, Qt::CaseSensitive);
  }

  if (solve_for) {
    if (!result) return Fail(QStringLiteral("--solve needs --result, the result wanted"));
    const Solution found =
        Solve(equation.toStdString(), solve_for->toStdString(), result->toStdString());
    switch (found.kind) {
      case Solution::Kind::Exact:
      case Solution::Kind::Closest:
        if (found.kind == Solution::Kind::Closest) {
          Print(stderr, QStringLiteral("calvex: no value gives exactly %1; the closest gives %2")
                            .arg(*result, QString::fromStdString(found.result_text)));
        }
        Print(stdout,
              *solve_for + QStringLiteral(" = ") + QString::fromStdString(found.value_text));
        return 0;
      case Solution::Kind::NoSolution:
      case Solution::Kind::Error:
        return Fail(QString::fromStdString(found.message));
    }
  }
  Engine engine = ShellEngine();
  const std::string answer = engine.EncodeAndEvaluate(equation.toStdString());
  try {
    StrictNumber(answer);
  } catch (...) {
    // An error text, as the result box would show it; none when the message named a character.
    return answer.empty() ? 1 : Fail(QString::fromStdString(answer));
  }
  Print(stdout, QString::fromStdString(answer));
  return 0;
}

int EvaluateExpression(const QString& expression, bool steps) {
  Engine engine = ShellEngine();
  std::string rest;
  const std::vector<GroupStep> rows =
      GroupSteps(engine, expression.toStdString(), std::numeric_limits<std::size_t>::max(), &rest);
  if (steps) {
    for (const GroupStep& row : rows)
      Print(stdout, QString::fromStdString(row.group + " = " + row.answer));
  }
  // The steps end at the whole expression's value; short of it, the engine's own text says why.
  if (rows.empty() || rest.find_first_of("()") != std::string::npos) {
    // Asked of a silent engine: the steps' engine has told of a character already.
    Engine quiet([](std::string_view, std::string_view) {});
    const std::string why = quiet.EncodeAndEvaluate(expression.toStdString());
    if (why.empty()) return 1;  // the engine's message already named the character
    return Fail(QStringLiteral("no value: %1").arg(QString::fromStdString(why)));
  }
  if (!steps) Print(stdout, QString::fromStdString(rows.back().answer));
  return 0;
}

}  // namespace calvex
