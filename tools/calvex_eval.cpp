// calvex-eval: evaluates expressions from standard input, one per line, the way the program's
// windows do (function names encoded, then evaluated by one shared engine), and prints each
// result text on its own line. A developer's tool for benchmarks, fuzzing and checks.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/engine.h"

int main() {
  std::ios::sync_with_stdio(false);
  calvex::Engine engine([](std::string_view text, std::string_view title) {
    std::cerr << title << ": " << text << '\n' << std::flush;
  });
  std::string line;
  while (std::getline(std::cin, line)) {
    // Flushed per line so that a driving process can read each answer as it comes.
    std::cout << engine.Evaluate(calvex::EncodeFunctions(line)) << '\n' << std::flush;
  }
  return 0;
}
