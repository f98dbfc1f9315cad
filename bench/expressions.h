#pragma once

// The expression texts every benchmark shares, written with nothing but numbers, + - * / and
// brackets so that every evaluator in the peer benchmark reads them the same way. Each is built so
// that Calvex's four-decimal groups stay exact: every evaluator should reach the same value.

#include <cstddef>
#include <string>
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
  return SumsOfTen(std::vector<std::string>((bytes + group.size() / 2) / (group.size() + 1), group));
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

}  // namespace calvex::bench
