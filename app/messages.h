#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calvex {

// The texts of the command line's messages, which say what was refused.

// A text as a message shows it: a byte that is no UTF-8 and a control character as \xHH, and a
// text longer than 60 bytes cut to its start and "...".
std::string Shown(std::string_view text);
// Shown in single quotes.
std::string Quoted(std::string_view text);

// "character 'X' at column N is not allowed" for the first character the engine refuses in
// text, counting columns from `first_column`; none when the engine takes every character.
std::optional<std::string> RefusedCharacter(std::string_view text, std::size_t first_column = 1);

// "a '(' has no ')' (Missing  ))" or the other way round when the brackets of text do not pair;
// none when they do.
std::optional<std::string> UnpairedBracket(std::string_view text);

// What an answer of the engine that is no number means, with the engine's own text: "division by
// zero (*ERR-DIV)", or for an unevaluated rest what could have stopped the engine.
std::string Explained(std::string_view answer);

}  // namespace calvex
