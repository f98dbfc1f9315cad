#pragma once

// Non-throwing forms of the fixed-point helpers, for the operator reduction: there an arithmetic
// failure is an ordinary outcome, met once per failing group, and must stay cheap.

#include <cstddef>
#include <optional>

#include "engine/engine.h"

namespace calvex {

// CurrencyRound, or nothing when the value is outside the fixed-point range (or not finite).
std::optional<Fixed> TryCurrencyRound(double value);
// FixedAdd, or nothing when the sum leaves the fixed-point range.
std::optional<Fixed> TryFixedAdd(Fixed a, Fixed b);
// Rounds a double to 15 significant digits, the precision of every number text.
double RoundTo15Digits(double value);
// The value LeadingNumber reads back from NumberText(value) (or PlainNumberText) of a finite
// value, without writing the text in the common range.
double NumberTextValue(double value);

// Room for the longest fixed-point text, «-922337203685477.5808».
inline constexpr std::size_t kFixedTextCapacity = 24;
// Writes NumberText(value) to out, which has kFixedTextCapacity characters; returns its length.
std::size_t WriteFixedText(Fixed value, char* out);

}  // namespace calvex
