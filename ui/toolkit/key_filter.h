#pragma once

#include <functional>

class QWidget;

namespace calvex {

inline constexpr char32_t kEnterKey = 13;

// Hands every character typed into a text box to the handler before the box sees it. The handler
// returns the character to insert (it may replace it, e.g. by its upper-case form) or 0 to drop
// the key. Enter arrives as kEnterKey. Keys without a character (arrows, Delete) pass untouched.
using KeyHandler = std::function<char32_t(char32_t key)>;
void FilterKeys(QWidget* box, KeyHandler handler);

// Drops a typed character that a box refuses, ringing the platform's bell as a refusal does
// elsewhere; returns 0, the answer that drops the key.
char32_t Refuse();
// Replaces the bell, e.g. by a counter in tests; an empty hook restores the platform's.
void SetBeepHook(std::function<void()> hook);

// The upper-case form of a character (accented letters included).
char32_t UpperCase(char32_t key);

}  // namespace calvex
