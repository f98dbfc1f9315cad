#include "engine/steps.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/engine.h"

namespace calvex {

// The steps read the text once from left to right, as the engine's general route does: the
// innermost group is always the last "(" before the first ")", so the groups are evaluated in the
// order in which their ")" appear, and done_ holds the text before the reading position exactly as
// repeated splicing would leave it. A step's value replaces at once every group further on whose
// text is the same and holds no group any more; the reading does that when it comes to such a
// group: it is replaced by an earlier step's value when that step came after the group's last
// inner group was replaced (from then on its text was the step's). Each character is read once
// and each group looked up at most twice, so the steps together take time linear in the text.

namespace {

std::uint64_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

GroupStepper::Entry& GroupStepper::Table::Find(std::string_view text, std::uint64_t hash,
                                               const std::string& texts) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Entry& slot = slots_[at];
    if (!slot.used ||
        (slot.hash == hash && std::string_view(texts).substr(slot.text, slot.length) == text)) {
      return slot;
    }
  }
}

const GroupStepper::Entry* GroupStepper::Table::Lookup(std::string_view text,
                                                       const std::string& texts) const {
  if (count_ == 0) return nullptr;
  const Entry& found = const_cast<Table*>(this)->Find(text, Hash(text), texts);
  return found.used ? &found : nullptr;
}

void GroupStepper::Table::Grow(const std::string& texts) {
  if (2 * (count_ + 1) <= slots_.size()) return;
  std::vector<Entry> old(std::max<std::size_t>(16, 2 * slots_.size()));
  old.swap(slots_);
  for (const Entry& entry : old) {
    if (entry.used) {
      Find(std::string_view(texts).substr(entry.text, entry.length), entry.hash, texts) = entry;
    }
  }
}

void GroupStepper::Table::Reserve(std::size_t entries) {
  slots_.resize(std::max<std::size_t>(16, std::bit_ceil(2 * entries + 2)));
}

GroupStepper::GroupStepper(std::string_view text, ValueOf value_of)
    : value_of_(std::move(value_of)) {
  input_.reserve(text.size() + 2);
  input_ += '(';
  input_ += text;
  input_ += ')';
  done_.reserve(input_.size());
  // The groups as written: counted first, so that their buckets are few to a group.
  std::vector<std::uint64_t> hashes;
  std::size_t open = std::string::npos;  // the "(" after the last bracket, if that was one
  for (std::size_t i = 0; i < input_.size(); ++i) {
    if (input_[i] == '(') {
      open = i;
    } else if (input_[i] == ')') {
      ++closes_;
      if (open != std::string::npos) {
        hashes.push_back(Hash(std::string_view(input_).substr(open, i - open + 1)));
      }
      open = std::string::npos;
    }
  }
  written_.assign(std::bit_ceil(4 * hashes.size()), 0);
  for (const std::uint64_t hash : hashes) {
    std::uint8_t& count = written_[hash & (written_.size() - 1)];
    if (count < 255) ++count;
  }
}

const GroupStepper::Entry* GroupStepper::ReplacedBy(std::string_view group, int free_after,
                                                    int& step) const {
  const Entry* found = evaluated_.Lookup(group, texts_);
  if (found == nullptr) return nullptr;
  if (found->first_step > free_after) {
    step = found->first_step;
    return found;
  }
  if (found->more < 0) return nullptr;
  const std::vector<int>& steps = later_[static_cast<std::size_t>(found->more)];
  const auto after = std::upper_bound(steps.begin(), steps.end(), free_after);
  if (after == steps.end()) return nullptr;
  step = *after;
  return found;
}

void GroupStepper::Remember(std::string_view group, bool as_written, int step,
                            std::string_view value) {
  const std::uint64_t hash = Hash(group);
  if (!remember_all_) {
    std::uint8_t& count = written_[hash & (written_.size() - 1)];
    if (as_written && count < 255) --count;
    if (count == 0) return;
    remember_all_ = true;
    // Sized once for every step that can still come, as growing it step by step cost as much.
    evaluated_.Reserve(closes_ - static_cast<std::size_t>(step) + 1);
  }
  evaluated_.Grow(texts_);
  Entry& entry = evaluated_.Find(group, hash, texts_);
  if (entry.used) {
    if (entry.more < 0) {
      entry.more = static_cast<int>(later_.size());
      later_.emplace_back();
    }
    later_[static_cast<std::size_t>(entry.more)].push_back(step);
    return;
  }
  evaluated_.Added();
  entry = {hash, static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(group.size()),
           static_cast<std::uint32_t>(value.size())};
  entry.first_step = step;
  entry.used = true;
  texts_ += group;
  texts_ += value;
}

bool GroupStepper::ReadTo(std::string& text, std::vector<Open>& open, std::size_t& read,
                          bool evaluate) const {
  const std::string_view input(input_);
  while (true) {
    std::size_t bracket = read;
    while (bracket < input.size() && input[bracket] != '(' && input[bracket] != ')') ++bracket;
    if (bracket == input.size()) {
      text.append(input, read);
      read = input.size();
      return false;
    }
    text.append(input, read, bracket - read);
    read = bracket;
    if (input[bracket] == '(') {
      open.push_back({text.size(), 0, true});
      text += '(';
      ++read;
      continue;
    }
    if (open.empty()) {
      // A ")" without a "(" ends the steps where it stands; the text after it is still replaced.
      if (evaluate) return false;
      text += ')';
      ++read;
      continue;
    }
    const Open group = open.back();
    text += ')';
    int step = 0;
    // A group that became free of groups at the latest step cannot have been replaced since.
    const Entry* by = group.whole && group.free_after < steps_
                          ? ReplacedBy(std::string_view(text).substr(group.at), group.free_after,
                                       step)
                          : nullptr;
    if (by == nullptr && evaluate) {
      text.pop_back();
      return true;
    }
    open.pop_back();
    ++read;
    if (by == nullptr) {
      // Left as it is: the group around it is not free of groups.
      if (!open.empty()) open.back().whole = false;
      continue;
    }
    text.resize(group.at);
    text += std::string_view(texts_).substr(by->text + by->length, by->value_length);
    if (!open.empty()) open.back().free_after = std::max(open.back().free_after, step);
  }
}

bool GroupStepper::Next(GroupStep& step) {
  if (ended_) return false;
  if (!ReadTo(done_, open_, read_, true)) {
    ended_ = true;
    return false;
  }
  // At the ")" of a group that no earlier step replaces.
  const Open open = open_.back();
  done_ += ')';
  step.group.assign(done_, open.at);
  double value = 0;
  try {
    value = value_of_(step.group);
  } catch (...) {
    done_.pop_back();
    failed_ = step.group;
    ended_ = true;
    return false;
  }
  step.answer = PlainNumberText(value);
  // The value goes back in all its digits: the exponent form it may be shown in is not the
  // engine's to read.
  done_.resize(open.at);
  done_ += PositionalNumberText(value);
  Remember(step.group, open.whole && open.free_after == 0, ++steps_,
           std::string_view(done_).substr(open.at));
  open_.pop_back();
  if (!open_.empty()) open_.back().free_after = steps_;
  ++read_;
  return true;
}

std::string GroupStepper::Rest() const {
  std::string rest = done_;
  std::vector<Open> open = open_;
  std::size_t read = read_;
  ReadTo(rest, open, read, false);
  return rest;
}

std::vector<GroupStep> GroupSteps(Engine& engine, std::string_view text, std::size_t max_steps,
                                  std::string* rest) {
  return GroupSteps(
      text, max_steps,
      [&engine](const std::string& group) { return StrictNumber(engine.EncodeAndEvaluate(group)); },
      rest);
}

std::vector<GroupStep> GroupSteps(std::string_view text, std::size_t max_steps,
                                  const GroupStepper::ValueOf& value_of, std::string* rest) {
  std::vector<GroupStep> steps;
  GroupStepper stepper(text, value_of);
  GroupStep step;
  while (steps.size() < max_steps && stepper.Next(step)) steps.push_back(step);
  if (rest) *rest = stepper.Rest();
  return steps;
}

}  // namespace calvex
