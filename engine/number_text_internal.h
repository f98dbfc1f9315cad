#pragma once

// Non-throwing forms of the fixed-point helpers, for the operator reduction: there an arithmetic
// failure is an ordinary outcome, met once per failing group, and must stay cheap.

#include <optional>

#include "engine/engine.h"

namespace calvex {

// CurrencyRound, or nothing when the value is outside the fixed-point range (or not finite).
std::optional<Fixed> TryCurrencyRound(double value);
// FixedAdd, or nothing when the sum leaves the fixed-point range.
std::optional<Fixed> TryFixedAdd(Fixed a, Fixed b);
// Rounds a double to 15 significant digits, the precision of every number text.
double RoundTo15Digits(double value);

}  // namespace calvex
