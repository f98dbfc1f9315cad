#include "engine/solve.h"

#include <algorithm>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/engine.h"

namespace calvex {

namespace {

// Values the search tries go no further from 0 than this: beyond it the engine's fixed-point sums
// overflow anyway.
constexpr double kFarthest = 1e15;

// The evaluations are spent: the search ends with what it has.
struct BudgetSpent {};
// The equation gave no number inside the bracket, which TOMS 748 cannot step over.
struct NoNumber {};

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

class Search {
 public:
  Search(std::string_view equation, std::string_view variable, double wanted)
      : equation_(equation), variable_(variable), wanted_(wanted), engine_([](auto, auto) {}) {}

  // The computed result at x less the wanted one; NaN when the equation gives no number there.
  double Difference(double x) {
    if (evaluations_ >= kSolveEvaluations) throw BudgetSpent{};
    ++evaluations_;
    const std::string value = PositionalNumberText(x);
    const std::string result = engine_.EncodeAndEvaluate(ReplaceAll(equation_, variable_, value));
    last_value_ = value;
    last_result_ = result;
    double computed = 0;
    try {
      computed = StrictNumber(result);
    } catch (...) {
      if (first_error_.empty()) first_error_ = result.empty() ? "an invalid character" : result;
      return std::numeric_limits<double>::quiet_NaN();
    }
    const double difference = computed - wanted_;
    const double distance = std::abs(difference);
    if (!best_ || distance < best_distance_ ||
        (distance == best_distance_ && std::abs(x) < std::abs(best_x_))) {
      best_ = true;
      best_x_ = x;
      best_distance_ = distance;
      best_value_ = value;
      best_result_ = result;
    }
    return difference;
  }

  // Whether a value computing exactly the wanted result has been seen.
  bool Hit() const { return best_ && best_distance_ == 0; }

  int evaluations_ = 0;
  bool best_ = false;
  double best_x_ = 0;
  double best_distance_ = 0;
  std::string best_value_;
  std::string best_result_;
  std::string first_error_;
  std::string last_value_;  // the value and the result of the latest evaluation
  std::string last_result_;

 private:
  std::string_view equation_;
  std::string_view variable_;
  double wanted_;
  Engine engine_;  // silent: a text the engine refuses is an error of that value, not a box
};

// A sampled point of the search.
struct Point {
  double x;
  double difference;  // NaN where the equation gives no number
};

bool Crosses(const Point& a, const Point& b) {
  return !std::isnan(a.difference) && !std::isnan(b.difference) &&
         ((a.difference < 0 && b.difference > 0) || (a.difference > 0 && b.difference < 0));
}

// Narrows [a, b], whose ends lie on both sides of the wanted result, with TOMS 748; where the
// equation gives no number inside, halves the bracket on the side that still has numbers.
void Narrow(Search& search, Point a, Point b) {
  const auto close_enough = [](double low, double high) {
    return std::nextafter(low, high) >= high || std::abs(high - low) <= 4e-16 * std::abs(low);
  };
  try {
    std::uintmax_t iterations = kSolveEvaluations;
    const auto f = [&](double x) {
      const double d = search.Difference(x);
      if (std::isnan(d)) throw NoNumber{};
      return d;
    };
    boost::math::tools::toms748_solve(f, a.x, b.x, a.difference, b.difference, close_enough,
                                      iterations);
  } catch (const NoNumber&) {
    try {
      for (int i = 0; i < 120 && !close_enough(std::min(a.x, b.x), std::max(a.x, b.x)); ++i) {
        const Point mid{(a.x + b.x) / 2, search.Difference((a.x + b.x) / 2)};
        if (std::isnan(mid.difference) || mid.difference == 0) break;
        (Crosses(a, mid) ? b : a) = mid;
      }
    } catch (const BudgetSpent&) {
    }
  } catch (const BudgetSpent&) {
  } catch (const std::exception&) {
    // Boost's own complaints (a bracket it cannot use) end the narrowing; what was seen stays.
  }
}

// Tries the found value with fewer significant digits, from 1 on, and keeps the shortest that
// computes the wanted result too: "1.7841" reads better than "1.78412411615277".
void Shorten(Search& search) {
  const double x = search.best_x_;
  if (x == 0 || !std::isfinite(x)) return;
  for (int digits = 1; digits < 15; ++digits) {
    const double magnitude = std::pow(10.0, digits - 1 - std::floor(std::log10(std::abs(x))));
    const double shorter = std::round(x * magnitude) / magnitude;
    if (PositionalNumberText(shorter).size() >= search.best_value_.size()) return;
    try {
      if (search.Difference(shorter) == 0) {
        search.best_x_ = shorter;
        search.best_value_ = search.last_value_;
        search.best_result_ = search.last_result_;
        return;
      }
    } catch (const BudgetSpent&) {
      return;
    }
  }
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
  if (variable.empty() || equation.find(variable) == std::string_view::npos) {
    out.kind = Solution::Kind::Error;
    out.message = "The equation has no variable \"" + std::string(variable) + "\" to find.";
    return out;
  }

  Search search(equation, variable, goal);
  const double scale = Scale(equation);
  // Outward from 0 on both sides, doubling from the scale of the equation's numbers; the crossing
  // nearest 0 is narrowed, and any further one is reported.
  std::vector<Point> points;
  try {
    points.push_back({0, search.Difference(0)});
    // Inward to the engine's four decimals, then outward to the largest value it sums.
    for (double step = scale / 2; step >= 1e-4 && !search.Hit(); step /= 2) {
      for (double x : {step, -step}) points.push_back({x, search.Difference(x)});
    }
    for (double step = scale; step <= kFarthest && !search.Hit(); step *= 2) {
      for (double x : {step, -step}) points.push_back({x, search.Difference(x)});
    }
  } catch (const BudgetSpent&) {
  }
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  std::optional<std::pair<Point, Point>> nearest;
  int crossings = 0;
  for (std::size_t i = 0, last = 0; i < points.size(); ++i) {
    if (std::isnan(points[i].difference)) continue;
    if (i > last && Crosses(points[last], points[i])) {
      ++crossings;
      const auto reach = [](const std::pair<Point, Point>& p) {
        return std::min(std::abs(p.first.x), std::abs(p.second.x));
      };
      const std::pair<Point, Point> bracket{points[last], points[i]};
      // Of two as near, the one on the positive side: lengths and counts are positive.
      if (!nearest || reach(bracket) <= reach(*nearest)) nearest = bracket;
    }
    last = i;
  }
  if (!search.Hit() && nearest) Narrow(search, nearest->first, nearest->second);

  out.more_than_one = crossings > 1;
  if (!search.best_) {
    out.kind = Solution::Kind::Error;
    out.message = "The equation gives no number for any value of " + std::string(variable) +
                  " tried (" + search.first_error_ + ").";
  } else if (search.Hit()) {
    out.kind = Solution::Kind::Exact;
    Shorten(search);
  } else if (nearest) {
    out.kind = Solution::Kind::Closest;
  } else {
    out.kind = Solution::Kind::NoSolution;
    out.message = "No value of " + std::string(variable) + " from -" + NumberText(kFarthest) +
                  " to " + NumberText(kFarthest) + " gives " + std::string(wanted) +
                  ": the results never reach it.";
  }
  if (out.kind == Solution::Kind::Exact || out.kind == Solution::Kind::Closest) {
    out.value_text = search.best_value_;
    out.result_text = search.best_result_;
  }
  out.evaluations = search.evaluations_;
  return out;
}

}  // namespace calvex
