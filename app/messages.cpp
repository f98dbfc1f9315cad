/*
 * Builds the texts of the command line's messages. SequenceLength checks one UTF-8 sequence, and
 * AppendShown uses it to copy a whole character or escape a single byte. Shown and
 * RefusedCharacter walk a text with these two, Quoted wraps Shown, UnpairedBracket counts
 * brackets, and Explained matches an engine answer against the engine's error texts.
 */
#include "app/messages.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"

namespace calvex {

namespace {

// The cut point: a longer text keeps only its first 57 bytes, and "..." follows them.
constexpr std::size_t kLongest = 60;

// The length of the UTF-8 sequence at the start of text, or 0 when it is none.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The text must not be empty. Every caller passes a non-empty rest of its text.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, which is below 0x800 for three bytes, so it is refused as overlong.
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

// Appends one character of text (its length in bytes is returned) as a message shows it.
std::size_t AppendShown(std::string_view text, std::string& out) {
  const std::size_t length = SequenceLength(text);
  const auto byte = static_cast<unsigned char>(text[0]);
  // A broken sequence or a control byte uses up one byte, for example 0x1B becomes "\x1B". The
  // next byte is then read afresh.
  if (length == 0 || byte < 0x20 || byte == 0x7F) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
    return 1;
  }
  out.append(text.substr(0, length));
  return length;
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  const bool cut = text.size() > kLongest;
  const std::size_t end = cut ? kLongest - 3 : text.size();
  for (std::size_t at = 0; at < end;) {
    // A character that would run past the end is left out whole.
    const std::size_t length = SequenceLength(text.substr(at));
    // With a cut at 57 bytes, a three-byte character starting at byte 56 would end at 59, so the
    // loop stops before it. Single bytes and escaped bytes always fit.
    if (length > 1 && at + length > end) break;
    at += AppendShown(text.substr(at), out);
  }
  if (cut) out += "...";
  return out;
}

std::string Quoted(std::string_view text) { return "'" + Shown(text) + "'"; }

std::optional<std::string> RefusedCharacter(std::string_view text, std::size_t first_column) {
  const std::size_t at = FirstRefusedCharacter(text);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t column = first_column;
  // Columns count characters, not bytes, and a broken byte counts as one column. In "é+#" with '#'
  // refused, 'é' is column 1 and '#' is column 3.
  for (std::size_t i = 0; i < at; ++column) {
    i += std::max<std::size_t>(1, SequenceLength(text.substr(i)));
  }
  std::string message = "character '";
  AppendShown(text.substr(at), message);
  message += "' at column " + std::to_string(column) + " is not allowed";
  // What a user of a decimal comma types.
  if (text[at] == ',') message += " (the decimal point is '.')";
  return message;
}

std::optional<std::string> UnpairedBracket(std::string_view text) {
  std::size_t open = 0;
  for (const char c : text) {
    if (c == '(') {
      ++open;
    } else if (c == ')') {
      // The first stray ')' is reported at once, so ")(" counts as a missing '(' and not as
      // balanced.
      if (open == 0) return "a ')' has no '(' (" + std::string(kErrMissingOpen) + ")";
      --open;
    }
  }
  if (open != 0) return "a '(' has no ')' (" + std::string(kErrMissingClose) + ")";
  return std::nullopt;
}

std::string Explained(std::string_view answer) {
  const struct {
    std::string_view text;
    const char* meaning;
  } kErrors[] = {
      {kErrEmpty, "empty expression"},
      {kErrMissingOpen, "a ')' has no '('"},
      {kErrMissingClose, "a '(' has no ')'"},
      {kErrSign, "a sign has no number after it"},
      {kErrDivision, "division by zero"},
      {kErrTooLong, "a bracket group holds more than 100 numbers and operators"},
  };
  for (const auto& error : kErrors) {
    // Only an exact match is an engine error. Any other answer is taken as a rest the engine left
    // unevaluated.
    if (answer == error.text) return std::string(error.meaning) + " (" + std::string(answer) + ")";
  }
  return "no value: the engine stopped at " + Quoted(answer) +
         " (a root of a negative number, an inverse sine or cosine beyond 1, or a number out of "
         "range)";
}

}  // namespace calvex
