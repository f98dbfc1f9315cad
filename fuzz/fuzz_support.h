#pragma once

// What the fuzz targets share: a check that stops the run with a message, so that libFuzzer saves
// the input that broke an invariant as it does for a crash, and the shape of a fixed-point text.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace calvex::fuzz {

// Aborts with the broken invariant and the text it was broken on (cut, escaped) when ok is false.
inline void Require(bool ok, std::string_view invariant, std::string_view text = {}) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %.*s\n  on: \"", static_cast<int>(invariant.size()),
               invariant.data());
  for (const char c : text.substr(0, 200)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", byte);
    }
  }
  std::fprintf(stderr, "\"%s\n", text.size() > 200 ? " (cut)" : "");
  std::abort();
}

// True for the text of a fixed-point value as the engine writes it: "0", or an optional "-", the
// whole part without leading zeros (none at all below 1) and at most four decimals without
// trailing zeros.
inline bool IsFixedPointText(std::string_view text) {
  if (text == "0") return true;
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(whole) || !digits(decimals) || (whole.empty() && decimals.empty())) return false;
  if (!whole.empty() && whole.front() == '0') return false;
  return point == std::string_view::npos ||
         (!decimals.empty() && decimals.size() <= 4 && decimals.back() != '0');
}

}  // namespace calvex::fuzz
