#pragma once

// The one-pass reference: the least an evaluator of these texts can do, a recursive descent over
// the characters that computes in doubles as it reads (numbers, signs, + - * / ^ and brackets,
// the usual precedence), with no checks, no rounding and no state to keep. It stands beside the
// floor, a loop that only looks at each byte, for texts so short that the call itself is most of
// the cost.

#include <cmath>
#include <string_view>

namespace calvex::bench {

class OnePass {
 public:
  // The value of `text`; what a text outside the grammar gives is unspecified.
  static double Evaluate(std::string_view text) {
    OnePass reader(text);
    return reader.Sum();
  }

 private:
  explicit OnePass(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  char Peek() const { return at_ < end_ ? *at_ : '\0'; }

  double Sum() {
    double value = Product();
    for (char c = Peek(); c == '+' || c == '-'; c = Peek()) {
      ++at_;
      const double term = Product();
      value = c == '+' ? value + term : value - term;
    }
    return value;
  }

  double Product() {
    double value = Power();
    for (char c = Peek(); c == '*' || c == '/'; c = Peek()) {
      ++at_;
      const double factor = Power();
      value = c == '*' ? value * factor : value / factor;
    }
    return value;
  }

  double Power() {
    const double base = Unary();
    if (Peek() != '^') return base;
    ++at_;
    return std::pow(base, Power());
  }

  double Unary() {
    if (Peek() == '-') {
      ++at_;
      return -Unary();
    }
    if (Peek() == '+') {
      ++at_;
      return Unary();
    }
    if (Peek() == '(') {
      ++at_;
      const double value = Sum();
      ++at_;  // the ")"
      return value;
    }
    return Number();
  }

  double Number() {
    double value = 0;
    for (; at_ < end_ && *at_ >= '0' && *at_ <= '9'; ++at_) value = value * 10 + (*at_ - '0');
    if (Peek() == '.') {
      double scale = 1;
      for (++at_; at_ < end_ && *at_ >= '0' && *at_ <= '9'; ++at_) {
        value = value * 10 + (*at_ - '0');
        scale *= 10;
      }
      value /= scale;
    }
    return value;
  }

  const char* at_;
  const char* end_;
};

}  // namespace calvex::bench
