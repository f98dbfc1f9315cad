#include "app/library_commands.h"

#include <errno.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/input_lines.h"
#include "app/messages.h"
#include "app/output.h"
#include "engine/engine.h"
#include "engine/solve.h"
#include "store/store.h"

namespace calvex {

namespace {

// The status of a search that printed the closest value, none giving the result exactly.
constexpr int kClosestOnly = 2;

std::string Utf8(const QString& text) { return text.toStdString(); }
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One entry with the values of its variables, computed as the dialog computes it.
class EntryComputation {
 public:
  EntryComputation(const EquationRecord& record, Output& out) : out_(out) {
    title_ = FieldText(record.Title);
    equation_ = FieldText(record.Formula);
    // Each variable line's name is what stands before its first "=".
    for (const QString& line : FieldText(record.Variables).split(QStringLiteral("\r\n"))) {
      const qsizetype equals = line.indexOf(QLatin1Char('='));
      if (equals < 0) continue;
      const QString name = TrimBlanks(line.left(equals));
      if (!name.isEmpty()) variables_.push_back({name, std::nullopt});
    }
  }

  // Takes the name=value words; 0, or the status of a usage error it has told.
  int TakeValues(const std::vector<std::string>& words, const std::optional<QString>& solve_for) {
    for (const std::string& word : words) {
      const QString text = FromUtf8(word);
      const qsizetype equals = text.indexOf(QLatin1Char('='));
      const QString name = TrimBlanks(text.left(equals));
      const QString value = TrimBlanks(text.mid(equals + 1));
      Variable* variable = Find(name);
      if (variable == nullptr) {
        return Usage(Quoted(word) + ": " + Utf8(title_) + " has no variable " + Utf8(name) + " " +
                     Listed());
      }
      if (solve_for == name) {
        return Usage(Quoted(word) + ": " + Utf8(name) + " is the variable --solve finds");
      }
      if (variable->value) return Usage(Quoted(word) + ": " + Utf8(name) + " is given twice");
      if (value.isEmpty()) return Usage(Quoted(word) + ": no value for " + Utf8(name));
      // Columns count in the word as typed, from its "=" on.
      const std::size_t value_at = static_cast<std::size_t>(word.find('=')) + 1;
      const std::string before = word.substr(0, value_at);
      if (auto refused = RefusedCharacter(std::string_view(word).substr(value_at),
                                          1 + static_cast<std::size_t>(
                                                  FromUtf8(before).toUcs4().size()))) {
        Complain(out_, Quoted(word) + ": " + *refused);
        return 1;
      }
      variable->value = value;
    }
    return 0;
  }

  // Checks that `name` may be solved for: a variable of the entry that occurs in its equation.
  int CheckSolvable(const QString& name) {
    if (Find(name) == nullptr) {
      return Usage("--solve " + Utf8(name) + ": " + Utf8(title_) + " has no variable " +
                   Utf8(name) + " " + Listed());
    }
    if (!equation_.contains(name)) {
      return Usage("--solve " + Utf8(name) + ": " + Utf8(name) + " does not occur in the equation of " +
                   Utf8(title_));
    }
    return 0;
  }

  // The variables without a value, other than `solve_for`, in the order of their lines.
  std::vector<QString> Missing(const std::optional<QString>& solve_for) const {
    std::vector<QString> missing;
    for (const Variable& variable : variables_) {
      if (!variable.value && variable.name != solve_for) missing.push_back(variable.name);
    }
    return missing;
  }

  // The equation with each value put in for every occurrence of its name, line by line, as the
  // dialog puts them in; `more` gives the missing ones in their order.
  QString Equation(const std::vector<QString>& more = {}) const {
    QString equation = equation_;
    std::size_t next = 0;
    for (const Variable& variable : variables_) {
      const QString* value = variable.value ? &*variable.value
                             : next < more.size() ? &more[next++]
                                                   : nullptr;
      if (value) equation.replace(variable.name, *value, Qt::CaseSensitive);
    }
    return equation;
  }

  // Computes the equation and prints the result box's text; false after telling a failure.
  bool Compute(const QString& equation, const std::string& context) {
    const std::string text = Utf8(equation);
    if (auto refused = RefusedCharacter(text)) {
      Complain(out_, context + ": the equation with its values, " + Quoted(text) + ": " + *refused);
      return false;
    }
    const std::string answer = engine_.EncodeAndEvaluate(text);
    try {
      StrictNumber(answer);
    } catch (...) {
      Complain(out_, context + ": " + Explained(answer));
      return false;
    }
    out_.Put(answer);
    out_.Put('\n');
    return true;
  }

  const QString& Title() const { return title_; }

 private:
  struct Variable {
    QString name;
    std::optional<QString> value;
  };

  Variable* Find(const QString& name) {
    const auto found = std::find_if(variables_.begin(), variables_.end(),
                                    [&](const Variable& v) { return v.name == name; });
    return found == variables_.end() ? nullptr : &*found;
  }
  std::string Listed() const {
    if (variables_.empty()) return "(it has none)";
    QStringList names;
    for (const Variable& variable : variables_) names << variable.name;
    return "(its variables: " + Utf8(names.join(QStringLiteral(", "))) + ")";
  }
  int Usage(const std::string& message) {
    calvex::Usage(out_, message);
    return 1;
  }

  Output& out_;
  QString title_;
  QString equation_;
  std::vector<Variable> variables_;
  Engine engine_;
};

// A line of values, split at blanks and tabs: each value and where it starts in the line.
std::vector<std::pair<std::size_t, std::string_view>> Values(std::string_view line) {
  std::vector<std::pair<std::size_t, std::string_view>> values;
  for (std::size_t at = line.find_first_not_of(" \t"); at != std::string_view::npos;) {
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    values.emplace_back(at, line.substr(at, end - at));
    at = line.find_first_not_of(" \t", end);
  }
  return values;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

int ComputeLines(EntryComputation& entry, const std::vector<QString>& missing, Output& out) {
  InputLines lines(out);
  int status = 0;
  std::string_view line;
  QStringList names;
  for (const QString& name : missing) names << name;
  while (!out.Failed() && lines.Next(line)) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::string context = "line " + std::to_string(lines.Number());
    const auto values = Values(line);
    if (values.size() != missing.size()) {
      Complain(out, context + ": " + Counted(values.size(), "value", "values") + " for " +
                        Counted(missing.size(), "variable", "variables") + " (" +
                        Utf8(names.join(QStringLiteral(", "))) + ")");
      status = 1;
      continue;
    }
    std::vector<QString> texts;
    std::optional<std::string> refused;
    for (const auto& [at, value] : values) {
      // Columns count in the line; a value is ASCII up to what is refused in it.
      if (!refused) refused = RefusedCharacter(value, 1 + FromUtf8(line.substr(0, at)).toUcs4().size());
      texts.push_back(FromUtf8(value));
    }
    if (refused) {
      Complain(out, context + ": " + *refused);
      status = 1;
      continue;
    }
    if (!entry.Compute(entry.Equation(texts), context)) status = 1;
  }
  if (lines.Error() != 0) {
    Complain(out, std::string("standard input: ") + std::strerror(lines.Error()));
    status = 1;
  }
  return status;
}

int FindValue(EntryComputation& entry, const QString& name, const std::string& wanted,
              Output& out) {
  const Solution found = calvex::Solve(Utf8(entry.Equation()), Utf8(name), wanted);
  // The search's one message, as the dialog shows it: why there is no value, that none gives the
  // result exactly, or which other values give it.
  const auto told = [&](int status) {
    if (!found.message.empty()) Complain(out, found.message);
    return status;
  };
  switch (found.kind) {
    case Solution::Kind::NoSolution:
    case Solution::Kind::Error:
      return told(1);
    case Solution::Kind::Exact:
    case Solution::Kind::Closest:
      break;
  }
  out.Put(Utf8(name) + " = " + found.value_text + "\n");
  return told(found.kind == Solution::Kind::Closest ? kClosestOnly : 0);
}

}  // namespace

int ListEntries(Output& out) {
  std::vector<EquationRecord> records;
  try {
    records = ReadLibraryRecords();
  } catch (const StoreError& failure) {
    Complain(out, Utf8(failure.Description()));
    return 1;
  }
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (!IsEntry(records[k])) continue;
    out.Put(std::to_string(k + 1) + "\t" + Utf8(FieldText(records[k].Title)) + "\t" +
            Utf8(FieldText(records[k].Formula)) + "\n");
  }
  return 0;
}

int ComputeEntry(const Arguments& arguments, Output& out) {
  std::vector<EquationRecord> records;
  try {
    records = ReadLibraryRecords();
  } catch (const StoreError& failure) {
    Complain(out, Utf8(failure.Description()));
    return 1;
  }
  // A number picks the entry by its place, anything else by its name.
  const QString wanted = FromUtf8(arguments.entry);
  bool is_number = false;
  const int number = wanted.toInt(&is_number);
  const EquationRecord* chosen = nullptr;
  for (std::size_t k = 0; k < records.size() && !chosen; ++k) {
    const bool match = is_number ? number == static_cast<int>(k) + 1
                                 : FieldText(records[k].Title) == wanted.trimmed();
    if (match && IsEntry(records[k])) chosen = &records[k];
  }
  if (!chosen) {
    Complain(out, "no entry " + Quoted(arguments.entry) + " in the library");
    return 1;
  }
  EntryComputation entry(*chosen, out);
  std::optional<QString> solve_for;
  if (arguments.solve_for) solve_for = TrimBlanks(FromUtf8(*arguments.solve_for));
  if (solve_for) {
    if (const int status = entry.CheckSolvable(*solve_for)) return status;
  }
  if (const int status = entry.TakeValues(arguments.assignments, solve_for)) return status;
  const std::vector<QString> missing = entry.Missing(solve_for);
  if (arguments.from_input) {
    if (missing.empty()) {
      return Usage(out, "'-': every variable of " + Utf8(entry.Title()) + " has a value already");
    }
    return ComputeLines(entry, missing, out);
  }
  if (!missing.empty()) return Usage(out, "no value for the variable " + Utf8(missing.front()));
  if (solve_for) return FindValue(entry, *solve_for, *arguments.result, out);
  return entry.Compute(entry.Equation(), Utf8(entry.Title())) ? 0 : 1;
}

}  // namespace calvex
