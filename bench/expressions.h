#pragma once

// The expression texts every benchmark shares, written with nothing but numbers, + - * / and
// brackets so that every evaluator in the peer benchmark reads them the same way. Each is built so
// that Calvex's four-decimal groups stay exact: every evaluator should reach the same value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace calvex::bench {

struct Expression {
  std::string name;
  std::string text;
};

// About 10 characters, one group.
inline std::string Short() { return "2*(3+4)/5-1"; }

// About 60 characters in five groups.
inline std::string Medium() { return "(12.5+7.25)*(3-1.5)/(8/4+2.75)+(1.25*4-2)/(.5+1.5)-10/4"; }

// One group of about 500 characters that fills 99 of Calvex's 100 token slots.
inline std::string Chain() {
  constexpr const char* kOperators = "+-*/";
  std::string chain = "1234.5678";
  for (int i = 0; i < 49; ++i) {
    chain += kOperators[i % 4];
    chain += "1234.5678";
  }
  return chain;
}

// Terms joined by "+" in brackets of at most ten, nested as deep as it takes: a group of Calvex
// holds at most 100 numbers and operators, so a long flat sum is built as sums of sums.
inline std::string SumsOfTen(std::vector<std::string> terms) {
  while (terms.size() > 10) {
    std::vector<std::string> sums;
    for (std::size_t i = 0; i < terms.size(); i += 10) {
      std::string sum = "(";
      for (std::size_t j = i; j < terms.size() && j < i + 10; ++j) {
        if (j > i) sum += '+';
        sum += terms[j];
      }
      sums.push_back(sum + ")");
    }
    terms.swap(sums);
  }
  std::string text;
  for (std::size_t i = 0; i < terms.size(); ++i) text += (i > 0 ? "+" : "") + terms[i];
  return text;
}

// Long full groups side by side, one or two levels deep: about `bytes` characters.
inline std::string Flat(std::size_t bytes) {
  std::string group = Chain();
  group.insert(group.begin(), '(');
  group += ')';
  return SumsOfTen(
      std::vector<std::string>((bytes + group.size() / 2) / (group.size() + 1), group));
}

// A balanced tree of small groups, about 14 levels deep at a million characters: each level
// doubles the one below, «(g*2-g/2-1.25)», which keeps the value 2.5. About `bytes` characters.
inline std::string Grouped(std::size_t bytes) {
  std::string tree = "(1.5*2-.5)";
  while (2 * tree.size() + 12 <= bytes / 10) tree = "(" + tree + "*2-" + tree + "/2-1.25)";
  return SumsOfTen(std::vector<std::string>((bytes + tree.size() / 2) / (tree.size() + 1), tree));
}

// One chain of nested groups, ten characters a level: each adds 1.5 to the one inside.
inline std::string Nested(std::size_t bytes) {
  const std::size_t levels = bytes / 10;
  std::string text(levels, '(');
  text += '1';
  for (std::size_t i = 0; i < levels; ++i) text += ")*3/3+1.5";
  return text;
}

// The varied sets: many different texts of each family, so that no two evaluations in a row read
// the same text and the processor's branch predictor cannot learn one text, which no user's single
// evaluation lets it do. They use every operator the engine has: + - * / ^, decimals and signs,
// and with `names` the function names as a user writes them (SIN(30), 6.25R, 1.5SQ). Every text is
// built from a fixed seed, and every value is tracked while it is built, as a count of
// ten-thousandths, so that each group stays exact at four decimals: a division is only written
// where it divides, and a power only of a number whose square still has four decimals.
namespace varied {

// A small generator of its own: the same texts on every machine and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}
  // A whole number in [0, n).
  std::uint64_t Below(std::uint64_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_ % n;
  }
  bool OneIn(std::uint64_t n) { return Below(n) == 0; }

 private:
  std::uint64_t state_;
};

// A text and its exact value in ten-thousandths.
struct Piece {
  std::string text;
  std::int64_t count = 0;
};

// Writes a count of ten-thousandths as the engine does: no "0" before the point, no trailing zeros.
inline std::string CountText(std::int64_t count) {
  std::string text = count < 0 ? "-" : "";
  const std::uint64_t magnitude = count < 0 ? -static_cast<std::uint64_t>(count) : count;
  if (magnitude >= 10000) text += std::to_string(magnitude / 10000);
  std::string decimals = std::to_string(10000 + magnitude % 10000).substr(1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += "." + decimals;
  if (magnitude == 0) text = "0";
  return text;
}

// A positive number of up to `decimals` decimals (at most 2) and a few whole digits.
inline Piece Number(Random& random, int decimals) {
  static constexpr std::int64_t kWholeRanges[] = {10, 100, 1000};
  std::int64_t hundredths = static_cast<std::int64_t>(random.Below(kWholeRanges[random.Below(3)]));
  hundredths =
      hundredths * 100 + (decimals == 0   ? 0
                          : decimals == 1 ? 10 * static_cast<std::int64_t>(random.Below(10))
                                          : static_cast<std::int64_t>(random.Below(100)));
  if (hundredths == 0) hundredths = 25;
  return {CountText(hundredths * 100), hundredths * 100};
}

// Divisors that leave a count of ten-thousandths whole when they divide it: as text, and as the
// fraction numerator / denominator the count is multiplied by.
struct Divisor {
  const char* text;
  std::int64_t numerator;
  std::int64_t denominator;
};
inline constexpr Divisor kDivisors[] = {{"2", 1, 2},   {"4", 1, 4},    {"5", 1, 5},   {".5", 2, 1},
                                        {"2.5", 2, 5}, {"1.25", 4, 5}, {".25", 4, 1}, {"8", 1, 8}};

// A term of a sum, exact at four decimals: a number, a product, a quotient, a square, or with
// `names` a function.
inline Piece Term(Random& random, bool names) {
  if (names && random.OneIn(6)) {
    // Each gives its value to four decimals, which the engine's rounded constants keep.
    static constexpr std::pair<const char*, std::int64_t> kFunctions[] = {
        {"SIN(30)", 5000},    {"COS(60)", 5000},   {"TAN(45)", 10000}, {"ASIN(.5)", 300000},
        {"ACOS(.5)", 600000}, {"ATAN(1)", 450000}, {"6.25R", 25000},   {"1.5SQ", 22500},
        {"(2+4.25)R", 25000}, {"(1.5*2)SQ", 90000}};
    const auto& f = kFunctions[random.Below(std::size(kFunctions))];
    return {f.first, f.second};
  }
  switch (random.Below(5)) {
    case 0:
    case 1:
      return Number(random, 2);
    case 2: {
      const Piece a = Number(random, 2);
      // A factor below 100, so that a product stays within six digits.
      const std::int64_t b = static_cast<std::int64_t>(random.Below(99)) + 2;
      return {a.text + "*" + std::to_string(b), a.count * b};
    }
    case 3: {
      const Piece a = Number(random, 2);
      const Divisor& d = kDivisors[random.Below(std::size(kDivisors))];
      if (a.count * d.numerator % d.denominator != 0) return a;
      return {a.text + "/" + d.text, a.count * d.numerator / d.denominator};
    }
    default: {
      const Piece a = Number(random, 1);
      return {a.text + "^2", a.count * a.count / 10000};
    }
  }
}

// Adds a term with a sign: "+" or "-" between, or "-" in front at the start. A term with a power
// or a function is only ever added, as when the sets were first built (the engine then gave a
// minus after a number to the number, «5-3^2» was 5 + 9): the texts, and so the figures, stay
// comparable with earlier runs.
inline void AddTerm(Piece& sum, const Piece& term, Random& random) {
  const bool minus = random.OneIn(2) &&
                     term.text.find_first_of("^ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  if (sum.text.empty() || sum.text.back() == '(') {
    sum.text += (minus ? "-" : "") + term.text;
  } else {
    sum.text += (minus ? "-" : "+") + term.text;
  }
  sum.count += minus ? -term.count : term.count;
}

// The token slots a term takes at most, with the sign or operator before it: one for each
// number, operator and letter.
inline int Slots(std::string_view term) {
  int slots = 1;
  for (std::size_t i = 0; i < term.size(); ++i) {
    const bool in_number = (term[i] >= '0' && term[i] <= '9') || term[i] == '.';
    const bool after_number =
        i > 0 && ((term[i - 1] >= '0' && term[i - 1] <= '9') || term[i - 1] == '.');
    if (!in_number || !after_number) slots += term[i] != '(' && term[i] != ')';
  }
  return slots;
}

// A group of terms that takes about `slots` of the engine's token slots (a group holds at most
// 100 numbers, operators and signs).
inline Piece Group(Random& random, bool names, int slots) {
  Piece group{"(", 0};
  int used = 0;
  do {
    const Piece term = Term(random, names);
    AddTerm(group, term, random);
    used += Slots(term.text);
  } while (used < slots - 8);
  group.text += ')';
  return group;
}

// A short text, about 10 to 25 characters: two to four terms, perhaps one group.
inline std::string Short(Random& random, bool names) {
  Piece text;
  const auto terms = 2 + random.Below(3);
  for (std::uint64_t i = 0; i < terms; ++i) {
    if (i == 1 && random.OneIn(2)) {
      Piece group = Group(random, names, 10);
      AddTerm(text, group, random);
    } else {
      AddTerm(text, Term(random, names), random);
    }
  }
  return text.text;
}

// About 60 characters: small groups, some times a whole number or divided where that divides.
inline std::string Medium(Random& random, bool names) {
  Piece text;
  while (text.text.size() < 50) {
    Piece group = Group(random, names, 8);
    if (random.OneIn(2)) {
      const auto k = 2 + static_cast<std::int64_t>(random.Below(3));
      group = {group.text + "*" + std::to_string(k), group.count * k};
    }
    AddTerm(text, group, random);
  }
  return text.text;
}

// Full groups side by side: about `bytes` characters.
inline std::string Flat(Random& random, bool names, std::size_t bytes) {
  std::vector<std::string> groups;
  for (std::size_t size = 0; size < bytes;) {
    groups.push_back(Group(random, names, 96).text);
    size += groups.back().size() + 1;
  }
  return SumsOfTen(groups);
}

// `a` times a small whole number, or divided where that divides. A value beyond 10,000 is only
// divided, or doubled so that it divides at the next level, which keeps trees and nests within a
// few digits.
inline Piece Scaled(Random& random, const Piece& a) {
  const bool large = std::abs(a.count) > 100'000'000;
  if (a.count % 4 == 0 && (large || random.OneIn(2))) return {a.text + "/4", a.count / 4};
  if (a.count % 2 == 0 && (large || random.OneIn(2))) return {a.text + "/2", a.count / 2};
  if (a.count % 5 == 0 && (large || random.OneIn(3))) return {a.text + "/5", a.count / 5};
  const auto k = large ? 2 : 2 + static_cast<std::int64_t>(random.Below(2));
  return {a.text + "*" + std::to_string(k), a.count * k};
}

// A balanced tree of small groups, each node «(a*k-b/d+t)» over two subtrees: about `bytes`.
inline Piece Tree(Random& random, bool names, std::size_t bytes) {
  if (bytes < 40) return Group(random, names, 8);
  Piece node{"(", 0};
  AddTerm(node, Scaled(random, Tree(random, names, bytes / 2 - 8)), random);
  AddTerm(node, Scaled(random, Tree(random, names, bytes / 2 - 8)), random);
  AddTerm(node, Term(random, names), random);
  node.text += ')';
  return node;
}

inline std::string Grouped(Random& random, bool names, std::size_t bytes) {
  const std::size_t tree = std::max<std::size_t>(64, bytes / 10);
  std::vector<std::string> trees;
  for (std::size_t size = 0; size < bytes;) {
    trees.push_back(Tree(random, names, tree).text);
    size += trees.back().size() + 1;
  }
  return SumsOfTen(trees);
}

// One chain of nested groups, about ten characters a level: each level perhaps scales the group
// inside and adds a term.
inline std::string Nested(Random& random, bool names, std::size_t bytes) {
  const Piece first = Number(random, 2);
  std::int64_t count = first.count;
  std::string tail;
  std::size_t levels = 0;
  for (std::size_t size = first.text.size(); size < bytes; ++levels) {
    Piece level{"x", count};
    if (random.OneIn(2)) level = Scaled(random, level);
    AddTerm(level, Term(random, names), random);
    tail += ")";
    tail.append(level.text, 1);
    size += level.text.size() + 1;
    count = level.count;
  }
  return std::string(levels, '(') + first.text + tail;
}

// `count` different texts of one family, built from `seed`: no two the same, so that the texts
// cycle with none read twice in a row.
template <class Make>
std::vector<std::string> Set(std::uint64_t seed, std::size_t count, Make make) {
  Random random(seed);
  std::vector<std::string> texts;
  while (texts.size() < count) {
    std::string text = make(random);
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  }
  return texts;
}

}  // namespace varied

}  // namespace calvex::bench
