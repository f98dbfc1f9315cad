#include "engine/solve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace calvex {

namespace {

// Values the search tries go no further from 0 than this: beyond it the engine's fixed-point sums
// overflow anyway.
constexpr double kFarthest = 1e15;
// Nor nearer to it than this, but for 0 itself: the engine keeps four decimals.
constexpr double kNearest = 1e-4;
// Brackets narrowed, nearest 0 first; crossings further out are only counted.
constexpr std::size_t kMostBrackets = 8;
// Edges of the values that give no number closed in on, nearest 0 first.
constexpr std::size_t kMostEdges = 16;
// Halvings towards such an edge: to within a trillionth of the gap between two samples.
constexpr int kEdgeHalvings = 40;
// Other values named in the message; Solution::others holds them all.
constexpr std::size_t kOthersTold = 3;

// The evaluations are spent: the search ends with what it has.
struct BudgetSpent {};

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

std::string ReplaceAll(std::string_view text, std::string_view name, std::string_view value) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(name, at)) != std::string_view::npos;) {
    out.append(text.substr(at, found - at)).append(value);
    at = found + name.size();
  }
  return out.append(text.substr(at));
}

// The largest number written in the equation, at least 1: the scale the search starts from.
double Scale(std::string_view equation) {
  double scale = 1;
  for (std::size_t i = 0; i < equation.size();) {
    const char c = equation[i];
    if ((c >= '0' && c <= '9') || c == '.') {
      std::size_t end = i;
      while (end < equation.size() &&
             ((equation[end] >= '0' && equation[end] <= '9') || equation[end] == '.')) {
        ++end;
      }
      const double number = LeadingNumber(equation.substr(i, end - i));
      if (std::isfinite(number)) scale = std::max(scale, number);
      i = end;
    } else {
      ++i;
    }
  }
  return std::min(scale, kFarthest);
}

// One evaluation: the value tried, the computed result less the wanted one (NaN where the
// equation gives no number), and the texts Compute would put in and show.
struct Sample {
  double x = 0;
  double difference = kNoNumber;
  std::string value_text;
  std::string result_text;
};

// Of two samples, the one whose result is nearer the wanted one; of two as near, the one nearer 0,
// and of those the positive one: lengths and counts are positive.
bool Better(const Sample& a, const Sample& b) {
  const double da = std::abs(a.difference);
  const double db = std::abs(b.difference);
  if (da != db) return da < db;
  if (std::abs(a.x) != std::abs(b.x)) return std::abs(a.x) < std::abs(b.x);
  return a.x > b.x;
}

bool NearerZero(const Sample& a, const Sample& b) {
  if (std::abs(a.x) != std::abs(b.x)) return std::abs(a.x) < std::abs(b.x);
  return a.x > b.x;
}

bool Opposite(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

// The significant digits of a number's text: "501" has 3, "500" 1, "0.025" 2.
int SignificantDigits(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const bool whole = text.find('.') == std::string_view::npos;
  const std::size_t last = whole ? digits.find_last_not_of('0') : digits.size() - 1;
  return static_cast<int>(last - first + 1);
}

class Search {
 public:
  Search(std::string_view equation, std::string_view variable, double wanted)
      : equation_(equation), variable_(variable), wanted_(wanted), engine_([](auto, auto) {}) {}

  // Computes the equation with x put in as Compute would; throws BudgetSpent when the
  // evaluations are spent.
  Sample At(double x) {
    if (evaluations_ >= kSolveEvaluations) throw BudgetSpent{};
    ++evaluations_;
    Sample sample{x, kNoNumber, PositionalNumberText(x), {}};
    sample.result_text =
        engine_.EncodeAndEvaluate(ReplaceAll(equation_, variable_, sample.value_text));
    try {
      sample.difference = StrictNumber(sample.result_text) - wanted_;
    } catch (const ConversionError&) {
      if (first_error_.empty()) {
        first_error_ = sample.result_text.empty() ? "an invalid character" : sample.result_text;
      }
    }
    any_number_ |= !std::isnan(sample.difference);
    return sample;
  }

  // Narrows [a, b], whose results lie on both sides of the wanted one, by halving it. Gives the
  // best value seen inside it, or nothing when the bracket held a pole: its results grew apart
  // instead of closing in on the wanted one, or the equation gives no number between results of
  // both signs.
  std::optional<Sample> Narrow(Sample a, Sample b) {
    const double start = std::min(std::abs(a.difference), std::abs(b.difference));
    Sample best = Better(a, b) ? a : b;
    try {
      while (true) {
        const double mid = a.x + (b.x - a.x) / 2;
        if (mid == a.x || mid == b.x) break;
        Sample m = At(mid);
        if (std::isnan(m.difference)) {
          // No number here: keep the side whose ends still straddle the wanted result, with the
          // number nearest the gap as its new end.
          std::optional<Sample> left = NumberTowards(a, mid);
          std::optional<Sample> right = NumberTowards(b, mid);
          if (left && Opposite(left->difference, a.difference)) {
            m = *left;
          } else if (right && Opposite(right->difference, b.difference)) {
            m = *right;
          } else {
            return std::nullopt;
          }
        }
        if (Better(m, best)) best = m;
        if (m.difference == 0) return best;
        (Opposite(m.difference, a.difference) ? b : a) = std::move(m);
      }
    } catch (const BudgetSpent&) {
    }
    if (std::min(std::abs(a.difference), std::abs(b.difference)) > start) return std::nullopt;
    return best;
  }

  // Halves from `from`, a number, towards `edge`, where the equation gives none, and gives the
  // number found nearest the edge, or nothing when every value tried gave none. Every number
  // found on the way goes into `found` when given.
  std::optional<Sample> NumberTowards(const Sample& from, double edge,
                                      std::vector<Sample>* found = nullptr) {
    std::optional<Sample> nearest;
    double number_x = from.x;
    for (int i = 0; i < kEdgeHalvings; ++i) {
      const double mid = number_x + (edge - number_x) / 2;
      if (mid == number_x || mid == edge) break;
      Sample m = At(mid);
      if (std::isnan(m.difference)) {
        edge = mid;
        continue;
      }
      number_x = mid;
      if (found) found->push_back(m);
      nearest = std::move(m);
    }
    return nearest;
  }

  // Tries x with fewer significant digits, from 1 on, and gives the shortest that computes the
  // same result: "1.7841" reads better than "1.78412411615277", and "500" than "501".
  Sample Shorten(const Sample& found) {
    const double x = found.x;
    if (x == 0 || !std::isfinite(x)) return found;
    try {
      const Sample zero = At(0);
      if (zero.result_text == found.result_text) return zero;
      const int most = SignificantDigits(found.value_text);
      for (int digits = 1; digits < most; ++digits) {
        const double magnitude = std::pow(10.0, digits - 1 - std::floor(std::log10(std::abs(x))));
        const double shorter = std::round(x * magnitude) / magnitude;
        Sample tried = At(shorter);
        if (tried.result_text == found.result_text) return tried;
      }
    } catch (const BudgetSpent&) {
    }
    return found;
  }

  int evaluations() const { return evaluations_; }
  bool any_number() const { return any_number_; }
  const std::string& first_error() const { return first_error_; }

 private:
  std::string_view equation_;
  std::string_view variable_;
  double wanted_;
  Engine engine_;  // silent: a text the engine refuses is an error of that value, not a box
  int evaluations_ = 0;
  bool any_number_ = false;
  std::string first_error_;
};

// The values tried first: 0, and on both sides of it the scale times powers of two and one and a
// half times them, inward to kNearest and outward to kFarthest.
std::vector<double> SampleValues(double scale) {
  std::vector<double> values{0};
  const auto add = [&](double x) {
    if (x >= kNearest && x <= kFarthest) {
      values.push_back(x);
      values.push_back(-x);
    }
  };
  for (double step = scale; step >= kNearest; step /= 2) {
    add(step);
    add(step * 1.5);
  }
  for (double step = scale * 2; step <= kFarthest; step *= 2) {
    add(step);
    add(step * 1.5);
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// "x = 1, x = 2 and x = 3", or "x = 1, x = 2, x = 3 and others" when there are more.
std::string Listed(const std::string& variable, const std::vector<SolvedValue>& values, bool more) {
  std::string list;
  const std::size_t told = std::min(values.size(), kOthersTold);
  more |= told < values.size();
  for (std::size_t i = 0; i < told; ++i) {
    if (i > 0) list += i + 1 == told && !more ? " and " : ", ";
    list += variable + " = " + values[i].value_text;
  }
  if (more) list += " and others";
  return list;
}

// The one message that goes with the answer: never "no value gives exactly" beside "other values
// give it too" about the same result.
std::string Message(const Solution& out, const std::string& variable, std::string_view wanted) {
  std::string message;
  if (out.kind == Solution::Kind::Closest) {
    message = "No value of " + variable + " gives exactly " + std::string(wanted) + "; " +
              variable + " = " + out.value_text + " gives " + out.result_text +
              ", the closest found";
  } else if (!out.others.empty()) {
    message = variable + " = " + out.value_text + " gives " + out.result_text;
  }
  if (!out.others.empty()) {
    message += (out.others.size() == 1 && !out.more_beyond ? ", and so does " : ", and so do ") +
               Listed(variable, out.others, out.more_beyond);
  } else if (out.more_beyond) {
    if (message.empty()) message = variable + " = " + out.value_text + " gives " + out.result_text;
    message += "; values further from 0 may give it too";
  }
  if (!message.empty()) message += ".";
  return message;
}

}  // namespace

Solution Solve(std::string_view equation, std::string_view variable, std::string_view wanted) {
  Solution out;
  double goal = 0;
  try {
    goal = StrictNumber(wanted);
  } catch (...) {
    out.kind = Solution::Kind::Error;
    out.message = "\"" + std::string(wanted) + "\" is not a number: type the result you want.";
    return out;
  }
  const std::string name(variable);
  if (variable.empty() || equation.find(variable) == std::string_view::npos) {
    out.kind = Solution::Kind::Error;
    out.message = "The equation has no variable \"" + name + "\" to find.";
    return out;
  }

  Search search(equation, variable, goal);
  std::vector<Sample> samples;
  std::vector<Sample> exact;     // values that give the wanted result, one per run of them
  std::vector<Sample> crossing;  // the best value of each bracket narrowed that held no pole
  bool more_beyond = false;
  try {
    for (const double x : SampleValues(Scale(equation))) samples.push_back(search.At(x));

    // Where the equation stops giving a number between two samples (a division by zero, say),
    // the results next to it may run off to either side of the wanted one: close in on each
    // such edge from the number's side, nearest 0 first.
    struct Edge {
      std::size_t from;
      double to;
    };
    std::vector<Edge> edges;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      const bool here = std::isnan(samples[i].difference);
      const bool next = std::isnan(samples[i + 1].difference);
      if (here && !next) edges.push_back({i + 1, samples[i].x});
      if (!here && next) edges.push_back({i, samples[i + 1].x});
    }
    std::stable_sort(edges.begin(), edges.end(), [&](const Edge& a, const Edge& b) {
      return std::min(std::abs(samples[a.from].x), std::abs(a.to)) <
             std::min(std::abs(samples[b.from].x), std::abs(b.to));
    });
    if (edges.size() > kMostEdges) edges.resize(kMostEdges);
    std::vector<Sample> near_edges;
    for (const Edge& edge : edges) {
      const Sample from = samples[edge.from];
      search.NumberTowards(from, edge.to, &near_edges);
    }
    for (Sample& s : near_edges) samples.push_back(std::move(s));
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.x < b.x; });

    // Exact values among the samples, one for each run of them: a flat stretch of results that
    // all give the wanted one is one answer. Then the brackets: two neighbouring samples whose
    // results lie on both sides of the wanted one, with no sample between that gives no number.
    std::vector<std::pair<Sample, Sample>> brackets;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const Sample& s = samples[i];
      if (s.difference == 0) {
        if (i == 0 || samples[i - 1].difference != 0) {
          exact.push_back(s);
        } else if (NearerZero(s, exact.back())) {
          exact.back() = s;
        }
      }
      if (i + 1 < samples.size() && Opposite(s.difference, samples[i + 1].difference)) {
        brackets.emplace_back(s, samples[i + 1]);
      }
    }
    std::stable_sort(brackets.begin(), brackets.end(), [](const auto& a, const auto& b) {
      return std::min(std::abs(a.first.x), std::abs(a.second.x)) <
             std::min(std::abs(b.first.x), std::abs(b.second.x));
    });
    if (brackets.size() > kMostBrackets) {
      brackets.resize(kMostBrackets);
      more_beyond = true;
    }
    for (const auto& [a, b] : brackets) {
      std::optional<Sample> found = search.Narrow(a, b);
      if (!found) continue;
      (found->difference == 0 ? exact : crossing).push_back(std::move(*found));
    }
  } catch (const BudgetSpent&) {
    more_beyond = true;
  }

  if (!search.any_number()) {
    out.kind = Solution::Kind::Error;
    out.message = "The equation gives no number for any value of " + name + " tried (" +
                  search.first_error() + ").";
    out.evaluations = search.evaluations();
    return out;
  }
  if (exact.empty() && crossing.empty()) {
    out.kind = Solution::Kind::NoSolution;
    out.message = "No value of " + name + " from -" + NumberText(kFarthest) + " to " +
                  NumberText(kFarthest) + " gives " + std::string(wanted) +
                  ": the results never reach it.";
    out.evaluations = search.evaluations();
    return out;
  }

  // The exact value nearest 0, else the value that came nearest; the others that give the same
  // result, nearest 0 first.
  std::vector<Sample> answers;
  if (!exact.empty()) {
    out.kind = Solution::Kind::Exact;
    answers = exact;
  } else {
    out.kind = Solution::Kind::Closest;
    const Sample best = *std::min_element(crossing.begin(), crossing.end(), Better);
    for (const Sample& s : crossing) {
      if (s.result_text == best.result_text) answers.push_back(s);
    }
  }
  std::stable_sort(answers.begin(), answers.end(), NearerZero);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const Sample shown = search.Shorten(answers[i]);
    if (i == 0) {
      out.value_text = shown.value_text;
      out.result_text = shown.result_text;
    } else {
      out.others.push_back({shown.value_text, shown.result_text});
    }
  }
  out.more_beyond = more_beyond;
  out.more_than_one = !out.others.empty() || more_beyond;
  out.message = Message(out, name, wanted);
  out.evaluations = search.evaluations();
  return out;
}

}  // namespace calvex
