#pragma once

#include <string_view>

namespace calvex::bench {

// The floor: one plain pass over the bytes, looking at each one as any evaluator must (bracket
// depth and digits), compiled like everything else.
inline long PlainLoop(std::string_view text) {
  long depth = 0;
  long digits = 0;
  for (const char c : text) {
    depth += (c == '(') - (c == ')');
    digits += static_cast<unsigned char>(c - '0') < 10;
  }
  return depth + digits;
}

}  // namespace calvex::bench
