#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace calvex {
namespace {

struct Rename {
  std::string_view name;
  std::string_view letters;
};

// The inverse names go first: each contains a plain name, and "ASIN" read as "A" + "SIN" would
// leave an "A" that the character check refuses. Functions of one argument get the placeholder
// "1" as the left neighbour their operator consumes; the square is postfix and needs none.
constexpr std::array<Rename, 7> kRenames = {{
    {"ASIN", "1N"},
    {"ACOS", "1P"},
    {"ATAN", "1F"},
    {"COS", "1C"},
    {"SIN", "1S"},
    {"TAN", "1G"},
    {"SQ", "Q"},
}};

// Replaces every occurrence, left to right without overlaps; what it puts in is not scanned again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (auto hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
    out.append(text, start, hit - start);
    out += to;
    start = hit + from.size();
  }
  out.append(text, start);
  return out;
}

// Whether a text may hold a name: every name begins with one of these letters. Short texts are
// looked through once; long ones with a fast search for each letter.
bool MayHoldName(std::string_view text) {
  // Capital letters have the 0x40 bit, and digits, operators, brackets and blanks do not, so one
  // pass that ORs the bytes together (whole vectors at a time) lets most texts through.
  unsigned char bits = 0;
  for (const char c : text) bits |= static_cast<unsigned char>(c);
  if ((bits & 0x40) == 0) return false;
  constexpr std::string_view kFirstLetters = "ACST";
  if (text.size() < 64) {
    // Without an early exit the loop runs on whole vectors of characters.
    unsigned found = 0;
    for (const char c : text) found |= (c == 'A') | (c == 'C') | (c == 'S') | (c == 'T');
    return found != 0;
  }
  return std::any_of(kFirstLetters.begin(), kFirstLetters.end(),
                     [&](char letter) { return text.find(letter) != std::string_view::npos; });
}

}  // namespace

std::string EncodeFunctions(std::string_view text) {
  std::string encoded(text);
  if (!MayHoldName(text)) return encoded;
  // A pass without a hit costs one search and no new text.
  for (const auto& rename : kRenames) {
    if (encoded.find(rename.name) == std::string::npos) continue;
    encoded = ReplaceAll(encoded, rename.name, rename.letters);
  }
  return encoded;
}

std::size_t FirstRefusedCharacter(std::string_view text) {
  // The names are taken where they begin, each tried in the encoder's order: a name of the text is
  // never part of another that the encoder would take instead (the inverse names, which hold
  // plain ones, come first), so this reads the names the encoder replaces.
  for (std::size_t at = 0; at < text.size();) {
    const auto name = std::find_if(kRenames.begin(), kRenames.end(), [&](const Rename& rename) {
      return text.substr(at).starts_with(rename.name);
    });
    if (name != kRenames.end()) {
      at += name->name.size();
      continue;
    }
    const char c = text[at];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (c != ' ' && EngineAlphabet.find(upper) == std::string_view::npos) return at;
    ++at;
  }
  return std::string_view::npos;
}

std::string Engine::EncodeAndEvaluate(std::string_view text) {
  ErrorFlag = false;
  group_end_ = GroupEnd::kNone;
  // The direct route takes no letters, so a text it takes holds no names: most texts are
  // evaluated before anything looks for names in them.
  if (EvaluateDirect(text)) return ResultText;
  if (!MayHoldName(text)) return EvaluateGeneral(text);
  // The encoded text still holds a letter, a name's or one left alone, so the direct route would
  // refuse it as it refused this one.
  return EvaluateGeneral(EncodeFunctions(text));
}

}  // namespace calvex
