// The renumbering, in this order: the file's lines and what the tokenizer reads of each; the
// checks of the numbers as they stand; the new numbers of the range and their checks; the
// places where a target is computed or ELSE stands; the targets' new numbers; and the new
// text of each line that changes.
#include "renum/renumber.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "base/bytes.hpp"
#include "basic/stored_line.hpp"
#include "basic/stored_program.hpp"
#include "common/shown_text.hpp"

namespace pc::renum {
namespace {

using basic::JumpTarget;
using basic::KeywordMark;
using basic::StoredLine;

constexpr size_t kLongestLine = 255;  // bytes of a line the machine takes
constexpr size_t kEditableLine = 80;  // characters of a line its editor shows

// One line of the file: where its text and its line end stand, and what the machine reads of
// it (the tokenizer's spans count from text_begin, after a byte order mark on line 1).
struct Line {
  size_t begin = 0, end = 0;  // its text, without the line end
  size_t text_begin = 0;
  StoredLine read;
  std::string_view Text(std::string_view file) const {
    return file.substr(text_begin, end - text_begin);
  }
};

// A change of the file: the bytes at [at, at + length) become text.
struct Edit {
  size_t at = 0, length = 0;
  std::string text;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The file's lines: each ends at CR LF, CR or LF.
std::vector<Line> LinesOf(std::string_view program) {
  std::vector<Line> lines;
  for (size_t at = 0; at < program.size();) {
    size_t end = at;
    while (end < program.size() && program[end] != kCr && program[end] != kLf) ++end;
    Line line;
    line.begin = line.text_begin = at;
    line.end = end;
    if (lines.empty()) {
      const std::string_view text = program.substr(at, end - at);
      line.text_begin += text.size() - basic::WithoutByteOrderMark(text, 1).size();
    }
    lines.push_back(std::move(line));
    at = end;
    if (at < program.size() && program[at] == kCr) ++at;
    if (at < program.size() && program[at] == kLf) ++at;  // after its CR, or alone
  }
  return lines;
}

// Characters as typed, from the number on: each UTF-8 character one.
size_t TypedCharacters(std::string_view text) {
  size_t lead = 0;
  while (lead < text.size() && IsBlank(text[lead])) ++lead;
  size_t count = 0;
  for (char c : text.substr(lead)) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

std::string LinePrefix(uint32_t number) {
  return "line " + std::to_string(number) + ": ";
}

// Whether the byte at i stands in one of the line's strings.
bool InString(const StoredLine& read, size_t i) {
  return std::any_of(read.strings.begin(), read.strings.end(), [&](const basic::TextSpan& s) {
    return i >= s.offset && i < s.offset + s.length;
  });
}

// Where the statement that stands at `at` ends: its ':' outside strings, or the line's end.
size_t StatementEnd(std::string_view text, const StoredLine& read, size_t at) {
  for (size_t i = at; i < text.size(); ++i)
    if (text[i] == ':' && !InString(read, i)) return i;
  return text.size();
}

// Where it begins: after the ':' before it, or at the line's start.
size_t StatementBegin(std::string_view text, const StoredLine& read, size_t at) {
  for (size_t i = at; i > 0; --i)
    if (text[i - 1] == ':' && !InString(read, i - 1)) return i;
  return 0;
}

const JumpTarget* TargetAt(const StoredLine& read, size_t at) {
  for (const JumpTarget& target : read.targets)
    if (target.text.offset == at) return &target;
  return nullptr;
}

bool HasElse(std::string_view text) {
  constexpr std::string_view kElse = "ELSE";
  auto same = [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b; };
  return std::search(text.begin(), text.end(), kElse.begin(), kElse.end(), same) != text.end();
}

// What the file's numbered lines and their targets become.
class Plan {
 public:
  Plan(std::string_view file, const RenumberOptions& options) : file_(file), options_(options) {}

  Renumbered Make() {
    const size_t ctrl_z = file_.find(static_cast<char>(kCtrlZ));
    lines_ = LinesOf(file_.substr(0, ctrl_z == std::string_view::npos ? file_.size() : ctrl_z));
    for (Line& line : lines_) basic::ReadStoredLine(line.Text(file_), line.read);
    CheckNumbers();
    if (!result_.refusals.empty()) return std::move(result_);
    MapRange();
    if (!result_.refusals.empty() || result_.lines == 0) return std::move(result_);
    for (size_t i = 0; i < lines_.size(); ++i) CheckTargets(i);
    for (size_t i = 0; i < lines_.size(); ++i) MapTargets(i);
    if (!result_.refusals.empty()) return std::move(result_);
    Write();
    return std::move(result_);
  }

 private:
  int64_t FileLine(size_t index) const { return static_cast<int64_t>(index) + 1; }
  void Refuse(size_t index, std::string text) {
    result_.refusals.push_back({FileLine(index), std::move(text)});
  }
  void Note(size_t index, std::string text) {
    result_.notes.push_back({FileLine(index), std::move(text)});
  }

  // The numbers as they stand: each from 1 to 65279, given once, in rising order.
  void CheckNumbers() {
    std::map<uint32_t, size_t> first_at;
    std::optional<uint32_t> previous;
    for (size_t i = 0; i < lines_.size(); ++i) {
      const std::optional<uint32_t>& number = lines_[i].read.number;
      if (!number) continue;
      const std::string shown(lines_[i].Text(file_).substr(lines_[i].read.number_text.offset,
                                                           lines_[i].read.number_text.length));
      if (*number < 1 || *number > kHighestNumber) {
        Refuse(i, "line " + shown + ": the PC-1360 takes line numbers 1 to 65279");
        continue;
      }
      if (auto seen = first_at.find(*number); seen != first_at.end()) {
        Refuse(i, "line " + shown + " again (first at " + std::to_string(seen->second + 1) +
                      "): renum needs each number once, in rising order");
      } else if (previous && *number < *previous) {
        Refuse(i, "line " + shown + " after line " + std::to_string(*previous) +
                      ": renum needs the numbers in rising order, as the PC-1360 keeps them");
      }
      first_at.emplace(*number, i);
      previous = *number;
      numbers_.push_back(*number);
    }
    std::sort(numbers_.begin(), numbers_.end());
  }

  // The new numbers of the range, in file order; the lines around it keep theirs.
  void MapRange() {
    uint64_t next = options_.start;
    std::optional<uint32_t> before, after;
    size_t first_index = 0, last_index = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
      const std::optional<uint32_t>& number = lines_[i].read.number;
      if (!number) continue;
      if (*number < options_.first) {
        before = *number;
        continue;
      }
      if (*number > options_.last) {
        if (!after) after = *number;
        continue;
      }
      if (result_.lines == 0) first_index = i;
      last_index = i;
      new_of_[*number] = static_cast<uint32_t>(std::min<uint64_t>(next, kHighestNumber + 1));
      if (result_.lines == 0) result_.first_new = static_cast<uint32_t>(next);
      result_.last_new = static_cast<uint32_t>(std::min<uint64_t>(next, 0xFFFFFFFF));
      ++result_.lines;
      next += options_.step;
    }
    if (result_.lines == 0) return;
    const std::string range = "lines " + std::to_string(*lines_[first_index].read.number) + "-" +
                              std::to_string(*lines_[last_index].read.number) + " would become " +
                              std::to_string(result_.first_new) + "-" +
                              std::to_string(result_.last_new);
    if (result_.last_new > kHighestNumber) {
      Refuse(last_index, range + ", past 65279, the highest number the PC-1360 takes");
    } else if (before && result_.first_new <= *before) {
      Refuse(first_index, range + ", which does not stay after line " + std::to_string(*before));
    } else if (after && result_.last_new >= *after) {
      Refuse(last_index, range + ", which does not stay before line " + std::to_string(*after));
    }
    for (const auto& [old_number, new_number] : new_of_) new_numbers_.push_back(new_number);
    std::sort(new_numbers_.begin(), new_numbers_.end());
  }

  uint32_t NewOf(uint32_t number) const {
    auto it = new_of_.find(number);
    return it == new_of_.end() ? number : it->second;
  }
  bool Exists(uint32_t number) const {
    return std::binary_search(numbers_.begin(), numbers_.end(), number);
  }

  // The places where the machine would jump to a number the text does not give: a computed
  // target, or ELSE (which the PC-1360 does not have) where a target would stand.
  void CheckTargets(size_t index) {
    const Line& line = lines_[index];
    const StoredLine& read = line.read;
    const std::string_view text = line.Text(file_);
    for (const basic::KeywordInLine& keyword : read.keywords) {
      const size_t keyword_end = keyword.text.offset + keyword.text.length;
      const KeywordMark mark = keyword.keyword->mark;
      const std::string_view name = keyword.keyword->text;
      // GOTO and GOSUB after an ON of the same statement start its list.
      const size_t statement_begin = StatementBegin(text, read, keyword.text.offset);
      const bool on_in_statement =
          std::any_of(read.keywords.begin(), read.keywords.end(), [&](const auto& other) {
            return other.keyword->mark == KeywordMark::kOnList &&
                   other.text.offset >= statement_begin && other.text.offset < keyword.text.offset;
          });
      if (name == "CHAIN" || name == "RENUM") continue;  // another program's, a new start
      const bool list = mark == KeywordMark::kRangeList || mark == KeywordMark::kOtherList ||
                        (on_in_statement && (name == "GOTO" || name == "GOSUB"));
      if (mark != KeywordMark::kNumber && !list) continue;
      size_t at = keyword_end;
      while (at < text.size() && IsBlank(text[at])) ++at;
      const size_t end = StatementEnd(text, read, at);
      if (at >= end || text[at] == '"') continue;  // nothing after it, or a label
      // The statement as the notes quote it: its control bytes shown, never sent to a terminal.
      const std::string written =
          ShownText(text.substr(keyword.text.offset, end - keyword.text.offset));
      bool computed = false;
      if (list) {
        computed = !PlainList(text, read, at, end);
      } else if (!TargetAt(read, at)) {
        if (name == "THEN" && IsWordStart(text[at])) continue;  // a statement after THEN
        if (HasElse(text.substr(at, end - at))) {
          Refuse(index, NumberPrefix(index) + written +
                            ": ELSE stands where a target would; the PC-1360 has no ELSE and "
                            "reads this as one word");
          continue;
        }
        computed = true;
      }
      if (!computed) continue;
      if (options_.force) {
        Note(index, NumberPrefix(index) + written + ": a computed target, left as it is (--force)");
      } else {
        Refuse(index, NumberPrefix(index) + written +
                          ": a computed target: the program counts on its numbers (--force "
                          "renumbers it anyway)");
      }
    }
  }

  static bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

  // Whether every element of the list in [at, end) is a plain number the tokenizer took as a
  // target (or empty).
  static bool PlainList(std::string_view text, const StoredLine& read, size_t at, size_t end) {
    for (size_t element = at; element <= end;) {
      size_t stop = element;
      int depth = 0;
      while (stop < end && !(text[stop] == ',' && depth == 0)) {
        if (text[stop] == '(') ++depth;
        if (text[stop] == ')' && depth > 0) --depth;
        ++stop;
      }
      size_t first = element, last = stop;
      while (first < last && IsBlank(text[first])) ++first;
      while (last > first && IsBlank(text[last - 1])) --last;
      if (first < last) {
        const JumpTarget* target = TargetAt(read, first);
        if (!target || target->text.offset + target->text.length != last) return false;
      }
      element = stop + 1;
    }
    return true;
  }

  std::string NumberPrefix(size_t index) const {
    const Line& line = lines_[index];
    if (!line.read.number) return "";
    return "line " +
           std::string(line.Text(file_).substr(line.read.number_text.offset,
                                               line.read.number_text.length)) +
           ": ";
  }

  // Each target's new number, and the line number's.
  void MapTargets(size_t index) {
    Line& line = lines_[index];
    const StoredLine& read = line.read;
    std::vector<Edit>& edits = edits_[index];
    if (read.number) {
      const uint32_t number = *read.number;
      if (NewOf(number) != number)
        edits.push_back({line.text_begin + read.number_text.offset, read.number_text.length,
                         std::to_string(NewOf(number))});
    }
    // The place of each target in the list of its keyword (for LLIST and DELETE ranges).
    std::map<size_t, int> list_places;
    for (const JumpTarget& target : read.targets) {
      const std::string_view after = target.after->text;
      if (after == "CHAIN" || after == "RENUM") continue;
      int place = -1;
      if (after == "LLIST" || after == "DELETE") {
        size_t owner = 0;
        for (const basic::KeywordInLine& keyword : read.keywords)
          if (keyword.keyword == target.after && keyword.text.offset < target.text.offset)
            owner = keyword.text.offset;
        place = list_places[owner]++;
      }
      std::optional<uint32_t> to = TargetFor(index, target, place);
      if (!to || *to == target.number) continue;
      edits.push_back(
          {line.text_begin + target.text.offset, target.text.length, std::to_string(*to)});
      ++result_.targets_rewritten;
    }
  }

  // The number a target gets; none where it stays as it is.
  std::optional<uint32_t> TargetFor(size_t index, const JumpTarget& target, int place) {
    const uint32_t number = target.number;
    if (Exists(number)) return NewOf(number);
    if (place == 0) {  // a range's start: the first line after it
      auto next = std::upper_bound(numbers_.begin(), numbers_.end(), number);
      return next == numbers_.end() ? std::nullopt : std::optional<uint32_t>(NewOf(*next));
    }
    if (place == 1) {  // a range's end: the last line before it
      auto next = std::lower_bound(numbers_.begin(), numbers_.end(), number);
      return next == numbers_.begin() ? std::nullopt
                                      : std::optional<uint32_t>(NewOf(*std::prev(next)));
    }
    const std::string said = NumberPrefix(index) + std::string(target.after->text) + " " +
                             std::to_string(number) + ": there is no line " +
                             std::to_string(number);
    if (std::binary_search(new_numbers_.begin(), new_numbers_.end(), number)) {
      Refuse(index, said + ", and after renumbering there would be one: fix the target first");
    } else {
      Note(index, said + "; kept as it is");
    }
    return std::nullopt;
  }

  // The new text of each line that changes, and the file around them.
  void Write() {
    std::string out;
    out.reserve(file_.size() + 64);
    size_t copied = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
      std::vector<Edit>& edits = edits_[i];
      if (edits.empty()) continue;
      std::sort(edits.begin(), edits.end(),
                [](const Edit& a, const Edit& b) { return a.at < b.at; });
      const Line& line = lines_[i];
      std::string text;
      size_t at = line.begin;
      for (const Edit& edit : edits) {
        text.append(file_.substr(at, edit.at - at));
        text += edit.text;
        at = edit.at + edit.length;
      }
      text.append(file_.substr(at, line.end - at));
      const std::string_view body = std::string_view(text).substr(line.text_begin - line.begin);
      const std::string prefix =
          line.read.number ? LinePrefix(NewOf(*line.read.number)) : std::string();
      if (body.size() > kLongestLine) {
        Refuse(i, prefix + std::to_string(body.size()) +
                      " bytes after renumbering: the PC-1360 takes a line of at most 255");
      } else if (TypedCharacters(body) > kEditableLine &&
                 TypedCharacters(line.Text(file_)) <= kEditableLine) {
        Note(i, prefix + std::to_string(TypedCharacters(body)) +
                    " characters after renumbering: the PC-1360 cannot edit a line of more "
                    "than 80");
      }
      out.append(file_.substr(copied, line.begin - copied));
      out += text;
      copied = line.end;
    }
    out.append(file_.substr(copied));
    result_.changed = out != file_;
    if (result_.refusals.empty()) result_.bytes = std::move(out);
  }

  std::string_view file_;
  RenumberOptions options_;
  std::vector<Line> lines_;
  std::vector<uint32_t> numbers_;        // the old numbers, in rising order
  std::map<uint32_t, uint32_t> new_of_;  // the range's old numbers and their new ones
  std::vector<uint32_t> new_numbers_;    // in rising order
  std::map<size_t, std::vector<Edit>> edits_;
  Renumbered result_;
};

}  // namespace

Renumbered Renumber(std::string_view file, const RenumberOptions& options) {
  return Plan(file, options).Make();
}

}  // namespace pc::renum
