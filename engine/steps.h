#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvex {

class Engine;

// One step of an evaluation group by group: the bracket group, both brackets included and its
// function names as written, and its value as it is shown.
struct GroupStep {
  std::string group;
  std::string answer;
};

// Evaluates text one bracket group at a time, innermost first, as the simplify window shows it:
// the whole text is bracketed, so that the last step is its value; equal groups are replaced at
// once by the group's value in all its digits. The steps end at a text without a group left or at
// the first group whose value_of throws (no numeric answer). Each step is made when it is asked
// for, and all of them together take time linear in the length of the text, however deep it nests
// and however many groups are equal.
class GroupStepper {
 public:
  // Gives the value of a group, or throws when it has no numeric answer.
  using ValueOf = std::function<double(const std::string& group)>;

  GroupStepper(std::string_view text, ValueOf value_of);

  // Makes the next step into `step`, reusing its strings; false when the steps have ended.
  bool Next(GroupStep& step);
  // The group whose value_of threw, both brackets included; empty unless the steps ended there.
  const std::string& FailedGroup() const { return failed_; }
  // The text as the steps so far have left it, every equal group already replaced: without
  // brackets once the whole text is evaluated.
  std::string Rest() const;

 private:
  // A "(" of the text read so far that is still open: its place in the text, the step after
  // which its last inner group was replaced (0 while none was), from when on a step evaluating
  // its text replaces it; `whole` is false while an inner group stays in it unreplaced.
  struct Open {
    std::size_t at;
    int free_after;
    bool whole;
  };
  // A group text that a step evaluated, in an open-addressing table: its place in texts_, its
  // value's text after it, and the steps that evaluated it.
  struct Entry {
    std::uint64_t hash = 0;
    std::uint32_t text = 0;
    std::uint32_t length = 0;
    std::uint32_t value_length = 0;  // the value's text follows the group's in texts_
    int first_step = 0;
    int more = -1;     // the later steps of the same text in later_[more]
    bool used = false;
  };
  class Table {
   public:
    // The entry of this text, or a free one for it (whose `used` is false).
    Entry& Find(std::string_view text, std::uint64_t hash, const std::string& texts);
    const Entry* Lookup(std::string_view text, const std::string& texts) const;
    // Makes room for one more entry.
    void Grow(const std::string& texts);
    // Makes room for this many entries at once, before any is added.
    void Reserve(std::size_t entries);
    bool Empty() const { return count_ == 0; }
    void Added() { ++count_; }

   private:
    std::vector<Entry> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
  };

  // Reads on to the next group to evaluate; returns false at the end of the text or at a ")"
  // without "(". With `evaluate` false, reads to the end of the text as the steps so far have
  // left it, into `text` and `open`.
  bool ReadTo(std::string& text, std::vector<Open>& open, std::size_t& read, bool evaluate) const;
  // The value a group closed now is replaced by without a step of its own, with the step that
  // replaced it: a group evaluated with the same text after this group was free of groups.
  const Entry* ReplacedBy(std::string_view group, int free_after, int& step) const;
  // Notes that step `step` evaluated the group to the value's text, when a group further on may
  // be replaced by it; `as_written` tells that the group is one of the text as written.
  void Remember(std::string_view group, bool as_written, int step, std::string_view value);

  std::string input_;  // the text in its brackets
  ValueOf value_of_;
  std::size_t read_ = 0;  // how much of input_ has been read
  std::string done_;      // what was read, every group closed so far replaced by its value
  std::vector<Open> open_;
  // How many bracket-free groups as written, not yet read, have a text of each hash bucket (at
  // most 255, which then stays): a step whose text is none of theirs replaces no group further
  // on. A step's group can only be replaced further on where it is one of those, or once a group
  // was replaced that way, as that may make the group around it equal to any later step's.
  std::vector<std::uint8_t> written_;
  // The steps' groups that a group further on may equal: every step's from the first whose
  // bucket holds a group as written further on. Before it, no group is replaced, and a deep
  // nest, which evaluates a group a level, keeps no record of its steps.
  Table evaluated_;
  bool remember_all_ = false;
  std::size_t closes_ = 0;  // the ")" of input_, as many as there can be steps
  std::string texts_;
  std::vector<std::vector<int>> later_;
  int steps_ = 0;
  std::string failed_;
  bool ended_ = false;
};

// The first max_steps steps of GroupStepper, with the engine's value of each group
// (EncodeAndEvaluate read by StrictNumber). The engine's message box tells of a character
// outside its alphabet. `rest`, when given, gets GroupStepper::Rest.
std::vector<GroupStep> GroupSteps(Engine& engine, std::string_view text, std::size_t max_steps,
                                  std::string* rest = nullptr);
// The same with the value of each group given by value_of, which throws for a group without a
// numeric answer; the windows evaluate through their own step procedure.
std::vector<GroupStep> GroupSteps(std::string_view text, std::size_t max_steps,
                                  const GroupStepper::ValueOf& value_of,
                                  std::string* rest = nullptr);

}  // namespace calvex
