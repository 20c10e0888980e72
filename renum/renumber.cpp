// The renumbering, in this order: the file's lines; the checks of the numbers as they stand
// (the first pass, which reads only each line's number); the new numbers of the range and
// their checks; then, line by line (the second pass, the tokenizer's one reading of each
// line), what stands after each keyword that takes line numbers (a computed target, ELSE),
// each number's new number by what it names, and the new text written with its checks.
// Nothing of a line is kept for the next.
#include "renum/renumber.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "basic/line_number_table.hpp"
#include "basic/line_reading.hpp"
#include "basic/stored_line.hpp"
#include "basic/stored_program.hpp"
#include "basic/typed_line.hpp"
#include "common/shown_text.hpp"

namespace pc::renum {
namespace {

using basic::JumpTarget;
using basic::KeywordRole;
using basic::LineNumberPrefix;
using basic::LineSpan;
using basic::NumberSite;
using basic::SiteContent;
using basic::StoredLine;
using basic::TargetRole;

// Where "ELSE" stands in a line, in any case: the PC-1360 has no ELSE, and reads it as
// letters where a target would stand.
std::vector<size_t> ElsePlaces(std::string_view text) {
  std::vector<size_t> places;
  constexpr std::string_view kElse = "ELSE";
  for (size_t i = 0; i + kElse.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < kElse.size() && UpperAscii(text[i + k]) == kElse[k]) ++k;
    if (k == kElse.size()) places.push_back(i);
  }
  return places;
}

// A change of a line: the bytes at [at, at + length) of its text become the digits of number.
struct Edit {
  size_t at = 0, length = 0;
  uint32_t number = 0;
};

// The digits of a number's text, its blanks left out.
size_t DigitCount(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

class Plan {
 public:
  Plan(std::string_view file, const RenumberOptions& options, const basic::Machine& machine)
      : file_(file),
        options_(options),
        machine_(machine),
        highest_(machine.Limits().highest_number),
        first_at_(machine),
        new_of_(machine),
        new_taken_((highest_ + size_t{64}) / 64) {}

  Renumbered Make() {
    const size_t ctrl_z = file_.find(static_cast<char>(kCtrlZ));
    program_ = file_.substr(0, ctrl_z == std::string_view::npos ? file_.size() : ctrl_z);
    units_ = basic::UnitsOf(options_.charset, basic::ReadsAsUtf8(program_));
    CheckNumbers();
    if (!result_.refusals.Empty()) return std::move(result_);
    MapRange();
    if (!result_.refusals.Empty() || result_.lines == 0) return std::move(result_);
    Rewrite();
    return std::move(result_);
  }

 private:
  void Refuse(int64_t file_line, const auto& make_text) {
    result_.refusals.Add([&] { return LineMessage{file_line, make_text()}; });
  }
  void Note(int64_t file_line, const auto& make_text) {
    result_.notes.Add([&] { return LineMessage{file_line, make_text()}; });
  }
  std::string_view TextOf(const LineSpan& line) const {
    return program_.substr(line.text_begin, line.end - line.text_begin);
  }
  static std::string Digits(std::string_view text, const basic::TextSpan& number_text) {
    return std::string(number_text.Of(text));
  }

  // The first pass: the numbers as they stand, each from 1 to the highest, given once, in
  // rising order.
  void CheckNumbers() {
    std::optional<uint32_t> previous;
    basic::ForEachLine(program_, [&](const LineSpan& line, int64_t file_line) {
      const std::string_view text = TextOf(line);
      basic::TextSpan digits;
      const std::optional<uint32_t> read_number = basic::LineNumberOf(text, machine_, &digits);
      if (!read_number) return;
      const uint32_t number = *read_number;
      if (number < 1 || number > highest_) {
        Refuse(file_line, [&] {
          return LineNumberPrefix(Digits(text, digits)) + machine_.TheName() +
                 " takes line numbers 1 to " + std::to_string(highest_);
        });
        return;
      }
      if (first_at_[number] != 0) {
        Refuse(file_line, [&] {
          return "line " + basic::ShownNumber(Digits(text, digits)) + " again (first at " +
                 std::to_string(first_at_[number]) +
                 "): renum needs each number once, in rising order";
        });
      } else if (previous && number < *previous) {
        Refuse(file_line, [&] {
          return "line " + basic::ShownNumber(Digits(text, digits)) + " after line " +
                 std::to_string(*previous) + ": renum needs the numbers in rising order, as " +
                 machine_.TheName() + " keeps them";
        });
      }
      if (first_at_[number] == 0) first_at_[number] = static_cast<uint32_t>(file_line);
      previous = number;
      numbers_.push_back(number);
      number_lines_.push_back(file_line);
    });
  }

  // The new numbers of the range, in file order; the lines around it keep theirs.
  void MapRange() {
    const uint32_t last = std::min(options_.last, highest_);
    uint64_t next = options_.start;
    std::optional<uint32_t> before, after;
    size_t first_index = 0, last_index = 0;
    for (size_t i = 0; i < numbers_.size(); ++i) {
      const uint32_t number = numbers_[i];
      if (number < options_.first) {
        before = number;
        continue;
      }
      if (number > last) {
        if (!after) after = number;
        continue;
      }
      if (result_.lines == 0) first_index = i;
      last_index = i;
      const auto new_number = static_cast<uint32_t>(std::min<uint64_t>(next, highest_ + 1));
      new_of_[number] = new_number;
      if (new_number <= highest_) new_taken_[new_number / 64] |= uint64_t{1} << (new_number % 64);
      if (result_.lines == 0) result_.first_new = static_cast<uint32_t>(next);
      result_.last_new = static_cast<uint32_t>(std::min<uint64_t>(next, 0xFFFFFFFF));
      ++result_.lines;
      next += options_.step;
    }
    if (result_.lines == 0) return;
    const auto range = [&] {
      return "lines " + std::to_string(numbers_[first_index]) + "-" +
             std::to_string(numbers_[last_index]) + " would become " +
             std::to_string(result_.first_new) + "-" + std::to_string(result_.last_new);
    };
    if (result_.last_new > highest_) {
      Refuse(number_lines_[last_index], [&] {
        return range() + ", past " + std::to_string(highest_) + ", the highest number " +
               machine_.TheName() + " takes";
      });
    } else if (before && result_.first_new <= *before) {
      Refuse(number_lines_[first_index], [&] {
        return range() + ", which does not stay after line " + std::to_string(*before);
      });
    } else if (after && result_.last_new >= *after) {
      Refuse(number_lines_[last_index], [&] {
        return range() + ", which does not stay before line " + std::to_string(*after);
      });
    }
  }

  uint32_t NewOf(uint32_t number) const {
    const uint32_t renumbered = number <= highest_ ? new_of_[number] : 0;
    return renumbered != 0 ? renumbered : number;
  }
  bool Exists(uint32_t number) const {
    return number >= 1 && number <= highest_ && first_at_[number] != 0;
  }
  bool NewlyTaken(uint32_t number) const {
    return number <= highest_ && ((new_taken_[number / 64] >> (number % 64)) & 1);
  }

  // The second pass: each line's targets and its new text.
  void Rewrite() {
    if (options_.make_bytes) out_.reserve(file_.size() + 64);
    size_t copied = 0;  // the file up to here is in out_
    basic::ForEachLine(program_, [&](const LineSpan& line, int64_t file_line) {
      const std::string_view text = TextOf(line);
      basic::TextSpan digits;
      const std::optional<uint32_t> number = basic::LineNumberOf(text, machine_, &digits);
      if (!number) return;
      Write(file_.substr(copied, line.text_begin - copied));
      LineOnTheWay on_the_way{*this, text, file_line, LineNumberPrefix(Digits(text, digits))};
      if (NewOf(*number) != *number)
        edits_.push_back({digits.offset, digits.length, NewOf(*number)});
      // The tokenizer's one reading of the line: each site and each number as it comes, each
      // statement's new digits written when it has ended.
      const basic::LineHead head = basic::ReadLinePieces(text, machine_, on_the_way, room_);
      on_the_way.WriteUpTo(text.size());
      copied = line.end;
      if (on_the_way.changed)
        CheckNewLine(text, head.summary.body_bytes, file_line, NewOf(*number),
                     on_the_way.width_change, on_the_way.body_change);
    });
    Write(file_.substr(copied));
    // Every edit gives a number other digits than the line had.
    result_.changed = edits_written_;
    if (result_.refusals.Empty()) result_.bytes = std::move(out_);
  }

  void Write(std::string_view text) {
    if (options_.make_bytes) out_.append(text);
  }

  // What the tokenizer gives of one line, taken as it comes (basic/line_reading.hpp), and the
  // line written into the result as it goes: only the edits of the statement read now are
  // kept (a list's numbers come at its end, after a target that may follow it).
  struct LineOnTheWay {
    Plan& plan;
    std::string_view text;
    int64_t file_line;
    std::string prefix;  // "line 10: "
    std::optional<std::vector<size_t>> else_places = std::nullopt;
    size_t written = 0;        // the line's text up to here is in the result
    bool changed = false;      // some digits changed
    int64_t width_change = 0;  // each digit one character as typed
    int64_t body_change = 0;   // where the machine keeps targets as digits

    void Keyword(const basic::KeywordInLine&) {}
    void String(basic::TextSpan) {}
    void Remark(const basic::RemarkAt&) {}
    void Statement(basic::TextSpan statement) { WriteUpTo(statement.End()); }
    void Site(const NumberSite& site, const basic::KeywordInLine& keyword) {
      plan.CheckSite(site, keyword, *this);
    }
    void Target(const JumpTarget& target) {
      if (target.role == TargetRole::kOtherNumber) return;  // another program's, a start
      std::optional<uint32_t> to = plan.TargetFor(target, text, file_line, prefix);
      if (!to || *to == target.number) return;
      plan.edits_.push_back({target.text.offset, target.text.length, *to});
      ++plan.result_.targets_rewritten;
      if (plan.machine_.TargetBytes() == 0)
        body_change += static_cast<int64_t>(std::to_string(*to).size()) -
                       static_cast<int64_t>(DigitCount(target.text.Of(text)));
    }
    // The text up to end into the result, with the new digits of the edits kept so far.
    void WriteUpTo(size_t end) {
      std::vector<Edit>& edits = plan.edits_;
      std::sort(edits.begin(), edits.end(),
                [](const Edit& a, const Edit& b) { return a.at < b.at; });
      for (const Edit& edit : edits) {
        const std::string digits = std::to_string(edit.number);
        plan.Write(text.substr(written, edit.at - written));
        plan.Write(digits);
        width_change += static_cast<int64_t>(digits.size()) - static_cast<int64_t>(edit.length);
        written = edit.at + edit.length;
        changed = true;
        plan.edits_written_ = true;
      }
      edits.clear();
      if (end > written) {
        plan.Write(text.substr(written, end - written));
        written = end;
      }
    }
  };

  // A place where the machine would jump to a number the text does not give: a computed
  // target, or ELSE (which the machine does not have) where a target would stand.
  void CheckSite(const NumberSite& site, const basic::KeywordInLine& keyword, LineOnTheWay& line) {
    if (site.content != SiteContent::kComputed ||
        keyword.keyword->role == KeywordRole::kOtherNumbers)
      return;
    const std::string_view text = line.text;
    const auto written = [&] {
      return ShownText(text.substr(keyword.text.offset, site.end - keyword.text.offset));
    };
    if (!site.list) {
      if (!line.else_places) line.else_places = ElsePlaces(text);
      auto place =
          std::lower_bound(line.else_places->begin(), line.else_places->end(), keyword.text.End());
      if (place != line.else_places->end() && *place < site.end) {
        Refuse(line.file_line, [&] {
          return line.prefix + written() + ": ELSE stands where a target would; " +
                 machine_.TheName() + " has no ELSE and reads this as one word";
        });
        return;
      }
    }
    if (options_.force) {
      Note(line.file_line, [&] {
        return line.prefix + written() + ": a computed target, left as it is (--force)";
      });
    } else {
      Refuse(line.file_line, [&] {
        return line.prefix + written() +
               ": a computed target: the program counts on its numbers (--force renumbers it "
               "anyway)";
      });
    }
  }

  // The number a target gets, so that it names what it named; none where it stays as it is.
  std::optional<uint32_t> TargetFor(const JumpTarget& target, std::string_view text,
                                    int64_t file_line, const std::string& prefix) {
    const uint32_t number = target.number;
    const auto written = [&] {
      return prefix + std::string(target.after->text) + " " + ShownText(target.text.Of(text));
    };
    if (target.role == TargetRole::kRangeStart) return RangeStart(target, written, file_line);
    if (target.role == TargetRole::kRangeEnd) return RangeEnd(target, written, file_line);
    if (basic::TooHigh(target, machine_)) {
      Note(file_line, [&] {
        return written() + ": there can be no line " + ShownText(target.text.Of(text)) +
               "; kept as it is";
      });
      return std::nullopt;
    }
    if (Exists(number)) return NewOf(number);
    const auto said = [&] {
      return prefix + std::string(target.after->text) + " " + std::to_string(number) +
             ": there is no line " + std::to_string(number);
    };
    if (NewlyTaken(number)) {
      Refuse(file_line, [&] {
        return said() + ", and after renumbering there would be one: fix the target first";
      });
    } else {
      Note(file_line, [&] { return said() + "; kept as it is"; });
    }
    return std::nullopt;
  }

  // A range's first: the range covers the lines at or after it. It names the first of them:
  // it stays as written while that line keeps its number and it still covers the same lines,
  // and becomes that line's new number otherwise. One after every line is kept only where no
  // line comes at or after it after renumbering.
  template <typename Written>
  std::optional<uint32_t> RangeStart(const JumpTarget& target, const Written& written,
                                     int64_t file_line) {
    const uint32_t bound = target.number;
    auto first = std::lower_bound(numbers_.begin(), numbers_.end(), bound);
    if (first == numbers_.end()) {
      if (numbers_.empty() || NewOf(numbers_.back()) < bound) return std::nullopt;
      Refuse(file_line, [&] {
        return written() +
               ": the range starts after every line, and after renumbering it would "
               "not: fix it first";
      });
      return std::nullopt;
    }
    const uint32_t covered = NewOf(*first);
    const bool after_previous = first == numbers_.begin() || NewOf(*std::prev(first)) < bound;
    if (covered == *first && after_previous && bound <= covered) return std::nullopt;
    return covered;
  }

  // A range's last: the range covers the lines at or before it, as RangeStart the other way.
  template <typename Written>
  std::optional<uint32_t> RangeEnd(const JumpTarget& target, const Written& written,
                                   int64_t file_line) {
    const uint32_t bound = target.number;
    auto after = std::upper_bound(numbers_.begin(), numbers_.end(), bound);
    if (after == numbers_.begin()) {
      if (numbers_.empty() || NewOf(numbers_.front()) > bound) return std::nullopt;
      Refuse(file_line, [&] {
        return written() +
               ": the range ends before every line, and after renumbering it would "
               "not: fix it first";
      });
      return std::nullopt;
    }
    const uint32_t covered = NewOf(*std::prev(after));
    const bool before_next = after == numbers_.end() || NewOf(*after) > bound;
    if (covered == *std::prev(after) && before_next && bound >= covered) return std::nullopt;
    return covered;
  }

  // The new line as the machine takes it: a body it can store, as the old one was; and a note
  // where the new digits push a line past what its editor shows. The old line's body as the
  // machine reads its text (its codes, with a charset), and what the new digits change.
  void CheckNewLine(std::string_view old_text, size_t old_body, int64_t file_line,
                    uint32_t new_number, int64_t width_change, int64_t body_change) {
    const basic::LineLimits& limits = machine_.Limits();
    std::string_view old_sent = old_text;
    if (options_.charset != basic::Charset::kNone) {
      // The texts are without a byte order mark already: read as no first line.
      old_sent = basic::TextToRead(old_text, 0, options_.charset, machine_, codes_);
      basic::ReadStoredLine(old_sent, machine_, codes_read_);
      old_body = codes_read_.body_bytes;
    }
    const auto new_body = static_cast<size_t>(static_cast<int64_t>(old_body) + body_change);
    const std::string prefix = LineNumberPrefix(std::to_string(new_number));
    if (new_body > limits.body_bytes && old_body <= limits.body_bytes) {
      Refuse(file_line, [&] {
        return prefix + std::to_string(new_body) +
               " bytes after renumbering: " + machine_.TheName() + " cannot store more than " +
               std::to_string(limits.body_bytes);
      });
      return;
    }
    if (!limits.edit_width) return;  // not known for the model: nothing said
    const size_t width = *limits.edit_width;
    const size_t old_width = basic::TypedWidth(old_text, old_sent, units_);
    const auto new_width = static_cast<size_t>(static_cast<int64_t>(old_width) + width_change);
    if (new_width > width && old_width <= width) {
      Note(file_line, [&] {
        return prefix + std::to_string(new_width) +
               " characters after renumbering: " + machine_.TheName() +
               " cannot edit a line of more than " + std::to_string(width);
      });
    }
  }

  std::string_view file_;
  std::string_view program_;  // up to its first Ctrl-Z
  RenumberOptions options_;
  const basic::Machine& machine_;
  const uint32_t highest_;
  basic::TypedUnits units_ = basic::TypedUnits::kBytes;
  basic::ReadingRoom room_;  // the tokenizer's, kept from line to line
  std::vector<Edit> edits_;
  std::string codes_;                          // a line's codes, with a charset
  StoredLine codes_read_;                      // and the machine's reading of them
  std::vector<uint32_t> numbers_;              // the old numbers, in file order (rising)
  std::vector<int64_t> number_lines_;          // and the file line of each
  basic::LineNumberTable<uint32_t> first_at_;  // the file line of each old number, 0 for none
  basic::LineNumberTable<uint32_t> new_of_;    // the range's new numbers, 0 for none
  std::vector<uint64_t> new_taken_;            // one bit a new number of the range
  std::string out_;
  bool edits_written_ = false;
  Renumbered result_;
};

}  // namespace

Renumbered Renumber(std::string_view file, const RenumberOptions& options,
                    const basic::Machine& machine) {
  return Plan(file, options, machine).Make();
}

}  // namespace pc::renum
