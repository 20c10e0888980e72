#include "basic/stored_line.hpp"

#include <algorithm>
#include <array>

#include "basic/pc1360.hpp"

namespace pc::basic {
namespace {

constexpr uint32_t kHighestNumber = 65279;
constexpr size_t kKeywordBytes = 2;
constexpr size_t kTargetBytes = 3;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// What a byte starts in a line's body: a blank, a string, a word (letters, "$", "#" and ".";
// digits and every other sign end a word) or one byte of something else.
enum ByteClass : uint8_t { kOtherByte, kBlankByte, kQuoteByte, kWordByte };
constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = classes[c - 'A' + 'a'] = kWordByte;
  classes['$'] = classes['#'] = classes['.'] = kWordByte;
  classes[' '] = classes['\t'] = kBlankByte;
  classes['"'] = kQuoteByte;
  return classes;
}();

ByteClass ClassOf(char c) {
  return kByteClasses[static_cast<uint8_t>(c)];
}
bool IsWordByte(char c) {
  return ClassOf(c) == kWordByte;
}

size_t SkipBlanks(std::string_view line, size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

// A plain number at `at`: digits with blanks between them; its span ends at its last digit.
// None for no digit. A number above 65,279 has the number 65,280.
std::optional<JumpTarget> PlainNumberAt(std::string_view line, size_t at) {
  if (at >= line.size() || !IsDigit(line[at])) return std::nullopt;
  JumpTarget target;
  target.text.offset = at;
  uint32_t number = 0;
  size_t end = at;
  for (size_t i = at; i < line.size() && (IsDigit(line[i]) || IsBlank(line[i])); ++i) {
    if (!IsDigit(line[i])) continue;
    number = std::min(number * 10 + static_cast<uint32_t>(line[i] - '0'), kHighestNumber + 1);
    end = i + 1;
  }
  target.text.length = end - at;
  target.number = number;
  return target;
}

bool TooHigh(const JumpTarget& target) {
  return target.number > kHighestNumber;
}

class LineReader {
 public:
  LineReader(std::string_view line, StoredLine& result) : line_(line), result_(result) {
    result_.number.reset();
    result_.number_text = {};
    result_.stored = result_.only_number = false;
    result_.body_bytes = 0;
    result_.keywords.clear();
    result_.targets.clear();
    result_.too_high.clear();
    result_.strings.clear();
    result_.remark.reset();
  }

  void Read() {
    size_t at = SkipBlanks(line_, 0);
    size_t digits = at;
    uint64_t number = 0;
    while (digits < line_.size() && IsDigit(line_[digits])) {
      number = number * 10 + static_cast<uint64_t>(line_[digits] - '0');
      if (number > kHighestNumber) number = kHighestNumber + 1;  // out of range, no overflow
      ++digits;
    }
    if (digits == at) return;  // no line number: not a program line
    result_.number = static_cast<uint32_t>(number);
    result_.number_text = {at, digits - at};
    // After the number, blanks and one colon are dropped.
    at = SkipBlanks(line_, digits);
    if (at < line_.size() && line_[at] == ':') at = SkipBlanks(line_, at + 1);
    result_.only_number = at == line_.size();
    ReadBody(at);
    EndList();
    result_.stored = number >= 1 && number <= kHighestNumber && !result_.only_number &&
                     result_.body_bytes <= kStorableLine;
  }

 private:
  void ReadBody(size_t at) {
    while (at < line_.size()) {
      const char c = line_[at];
      const ByteClass byte_class = ClassOf(c);
      if (byte_class == kBlankByte) {
        ++at;
      } else if (byte_class == kQuoteByte) {
        at = ReadString(at);
      } else if (byte_class == kWordByte) {
        at = ReadWord(at);
        if (result_.remark) return;
      } else {
        if (c == ':') {  // a statement's end ends a list of targets
          EndList();
          on_ = nullptr;
        }
        if (c == '(') ++brackets_;
        if (c == ')' && brackets_ > 0) --brackets_;
        at = ReadOther(at);
      }
    }
  }

  // A string runs to the next quote or the line's end, byte for byte.
  size_t ReadString(size_t at) {
    size_t close = line_.find('"', at + 1);
    size_t end = close == std::string_view::npos ? line_.size() : close + 1;
    result_.strings.push_back({at, end - at});
    result_.body_bytes += end - at;
    element_plain_ = false;
    return end;
  }

  // A word: each longest keyword at its start is two bytes, every other byte one.
  size_t ReadWord(size_t at) {
    size_t end = at;
    while (end < line_.size() && IsWordByte(line_[end])) ++end;
    while (at < end) {
      size_t length = 0;
      const Pc1360Keyword* keyword = LongestKeywordAt(line_.substr(at, end - at), &length);
      if (!keyword) {
        ++result_.body_bytes;
        element_plain_ = false;
        ++at;
        continue;
      }
      result_.keywords.push_back({{at, length}, keyword});
      result_.body_bytes += kKeywordBytes;
      at += length;
      element_plain_ = false;
      if (keyword->mark == KeywordMark::kRemark) return ReadRemark(at, end);
      AfterKeyword(keyword, at);
    }
    return end;
  }

  // REM keeps the rest of the line as it is: the rest of its word, then, after the blanks
  // that follow, every byte.
  size_t ReadRemark(size_t at, size_t word_end) {
    result_.remark = result_.keywords.back().text.offset;
    result_.body_bytes += word_end - at;
    at = SkipBlanks(line_, word_end);
    result_.body_bytes += line_.size() - at;
    return line_.size();
  }

  // Where a keyword's targets stand: the number right after it (N), or the list after it.
  void AfterKeyword(const Pc1360Keyword* keyword, size_t at) {
    switch (keyword->mark) {
      case KeywordMark::kRangeList:
      case KeywordMark::kOtherList:
        StartList(keyword);
        break;
      case KeywordMark::kOnList:
        on_ = keyword;
        break;
      case KeywordMark::kNumber:
        // GOTO and GOSUB inside an ON statement start its list.
        if (on_ && (keyword->text == "GOTO" || keyword->text == "GOSUB")) {
          StartList(keyword);
          on_ = nullptr;
          break;
        }
        TakeNumberTarget(keyword, at);
        break;
      default:
        break;
    }
  }

  // After GOTO, THEN, ...: the plain number right after it, when the line or the statement
  // ends after it.
  void TakeNumberTarget(const Pc1360Keyword* keyword, size_t at) {
    size_t start = SkipBlanks(line_, at);
    std::optional<JumpTarget> target = PlainNumberAt(line_, start);
    if (!target) return;
    size_t after = SkipBlanks(line_, target->text.offset + target->text.length);
    if (after < line_.size() && line_[after] != ':') return;
    target->after = keyword;
    if (TooHigh(*target)) {
      result_.too_high.push_back(*target);  // its digits are read as the line's bytes
      return;
    }
    pending_target_ = *target;
  }

  // A list of targets starts after keyword: it ends at the statement's or the line's end, or
  // where another starts.
  void StartList(const Pc1360Keyword* keyword) {
    EndList();
    list_ = keyword;
    list_targets_ = result_.targets.size();
    list_too_high_ = result_.too_high.size();
    list_commas_ = 0;
    StartElement();
  }
  // A list ends: LLIST's and DELETE's numbers are a range's bounds where it has a comma.
  void EndList() {
    if (list_ && list_->mark == KeywordMark::kRangeList && list_commas_ > 0) {
      for (size_t i = list_targets_; i < result_.targets.size(); ++i)
        result_.targets[i].role = TargetRole::kRangeBound;
      for (size_t i = list_too_high_; i < result_.too_high.size(); ++i)
        result_.too_high[i].role = TargetRole::kRangeBound;
    }
    list_ = nullptr;
  }

  void StartElement() {
    element_plain_ = true;
    brackets_ = 0;
  }

  // A byte that is no blank, string or word: a digit, a sign, a comma.
  size_t ReadOther(size_t at) {
    if (pending_target_ && pending_target_->text.offset == at) {
      JumpTarget target = *pending_target_;
      pending_target_.reset();
      result_.targets.push_back(target);
      result_.body_bytes += kTargetBytes;
      return target.text.offset + target.text.length;
    }
    if (list_ && brackets_ == 0 && IsDigit(line_[at]) && element_plain_) {
      // A list element that is a plain number, ended by a comma, the statement or the line.
      std::optional<JumpTarget> target = PlainNumberAt(line_, at);
      if (target) {
        size_t after = SkipBlanks(line_, target->text.offset + target->text.length);
        if (after == line_.size() || line_[after] == ',' || line_[after] == ':') {
          target->after = list_;
          target->role =
              list_->mark == KeywordMark::kOtherList ? TargetRole::kOtherNumber : TargetRole::kLine;
          if (TooHigh(*target)) {
            // Its digits stay the line's bytes, read one by one below.
            result_.too_high.push_back(*target);
          } else {
            result_.targets.push_back(*target);
            result_.body_bytes += kTargetBytes;
            element_plain_ = false;
            return target->text.offset + target->text.length;
          }
        }
      }
    }
    // A comma outside brackets starts the next element; any other byte makes this one more
    // than a plain number.
    if (list_ && brackets_ == 0 && line_[at] == ',') ++list_commas_;
    element_plain_ = list_ && brackets_ == 0 && line_[at] == ',';
    ++result_.body_bytes;
    return at + 1;
  }

  std::string_view line_;
  StoredLine& result_;
  const Pc1360Keyword* on_ = nullptr;    // an ON whose GOTO or GOSUB has not come yet
  const Pc1360Keyword* list_ = nullptr;  // the keyword whose list of targets goes on
  size_t list_targets_ = 0;              // where its targets start in the line's lists
  size_t list_too_high_ = 0;
  size_t list_commas_ = 0;      // outside brackets, so far
  bool element_plain_ = false;  // the list element so far may be a plain number
  int brackets_ = 0;
  std::optional<JumpTarget> pending_target_;
};

}  // namespace

void ReadStoredLine(std::string_view line, StoredLine& read) {
  LineReader(line, read).Read();
}

StoredLine ReadStoredLine(std::string_view line) {
  StoredLine read;
  ReadStoredLine(line, read);
  return read;
}

}  // namespace pc::basic
