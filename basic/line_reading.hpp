#pragma once
// How a line is read, piece by piece, for a reader that keeps nothing of it beside what it
// needs (renum), or everything (ReadStoredLine): the machine's rules of basic/stored_line.hpp
// in one reader over a sink. The sink is given, in the order the line holds them,
// Keyword(KeywordInLine), Target(JumpTarget), Site(NumberSite, KeywordInLine) once its
// statement has ended, Statement(TextSpan), String(TextSpan) and Remark(RemarkAt); a list's
// numbers are given when the list ends (their roles are known then), so a number after it in
// the same statement may come first. Nothing here allocates but the reader's own small lists
// (the current list's numbers, the current statement's sites).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "basic/stored_line.hpp"

namespace pc::basic::reading {

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// What a byte starts in a line's body: a blank, a string, a word (letters, "$", "#" and ".";
// digits and every other sign end a word) or one byte of something else.
enum ByteClass : uint8_t { kOtherByte, kBlankByte, kQuoteByte, kWordByte };
inline constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = classes[c - 'A' + 'a'] = kWordByte;
  classes['$'] = classes['#'] = classes['.'] = kWordByte;
  classes[' '] = classes['\t'] = kBlankByte;
  classes['"'] = kQuoteByte;
  return classes;
}();

inline ByteClass ClassOf(char c) {
  return kByteClasses[static_cast<uint8_t>(c)];
}
inline bool IsWordByte(char c) {
  return ClassOf(c) == kWordByte;
}

inline size_t SkipBlanks(std::string_view line, size_t at) {
  while (at < line.size() && IsLineBlank(line[at])) ++at;
  return at;
}

// A plain number at `at`: digits with blanks between them; its span ends at its last digit.
// None for no digit. A number above highest has the number highest + 1.
inline std::optional<JumpTarget> PlainNumberAt(std::string_view line, size_t at, uint32_t highest) {
  if (at >= line.size() || !IsDigit(line[at])) return std::nullopt;
  JumpTarget target;
  target.text.offset = at;
  uint32_t number = 0;
  size_t end = at;
  for (size_t i = at; i < line.size() && (IsDigit(line[i]) || IsLineBlank(line[i])); ++i) {
    if (!IsDigit(line[i])) continue;
    number = std::min(number * 10 + static_cast<uint32_t>(line[i] - '0'), highest + 1);
    end = i + 1;
  }
  target.text.length = end - at;
  target.number = number;
  return target;
}

// The leading digits after blanks: the number (above highest it is highest + 1) and its text;
// returns where the digits end, or npos for a line without a number.
inline size_t ReadNumber(std::string_view line, uint32_t highest, uint32_t* number,
                         TextSpan* text) {
  const size_t at = SkipBlanks(line, 0);
  size_t digits = at;
  uint64_t value = 0;
  while (digits < line.size() && IsDigit(line[digits])) {
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(line[digits] - '0'),
                               uint64_t{highest} + 1);  // out of range, no overflow
    ++digits;
  }
  if (digits == at) return std::string_view::npos;  // no line number: not a program line
  *number = static_cast<uint32_t>(value);
  *text = {at, digits - at};
  return digits;
}

template <typename Sink>
class LineReader {
 public:
  LineReader(std::string_view line, const Machine& machine, Sink& sink, ReadingRoom& room,
             std::string* bytes)
      : line_(line),
        machine_(machine),
        highest_(machine.Limits().highest_number),
        sink_(sink),
        bytes_(bytes),
        list_targets_(room.list_targets),
        open_sites_(room.open_sites) {
    list_targets_.clear();
    open_sites_.clear();
  }

  LineHead Read() {
    uint32_t number = 0;
    const size_t digits = ReadNumber(line_, highest_, &number, &head_.number_text);
    if (digits == std::string_view::npos) return head_;
    LineSummary& result = head_.summary;
    result.number = number;
    // After the number, blanks and one colon are dropped.
    size_t at = SkipBlanks(line_, digits);
    if (at < line_.size() && line_[at] == ':') at = SkipBlanks(line_, at + 1);
    result.only_number = at == line_.size();
    statement_start_ = at;
    ReadBody(at);
    EndStatement(line_.size());
    result.stored = number >= 1 && number <= highest_ && !result.only_number &&
                    result.body_bytes <= machine_.Limits().body_bytes;
    return head_;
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
        if (remark_) return;
      } else {
        if (c == ':') EndStatement(at);
        if (c == '(') ++brackets_;
        if (c == ')' && brackets_ > 0) --brackets_;
        at = ReadOther(at);
        if (c == ':') statement_start_ = at;
      }
    }
  }

  void Emit(char c) {
    if (bytes_) bytes_->push_back(c);
  }
  void Emit(std::string_view text) {
    if (bytes_) bytes_->append(text);
  }

  // A string runs to the next quote or the line's end, byte for byte.
  size_t ReadString(size_t at) {
    size_t close = line_.find('"', at + 1);
    size_t end = close == std::string_view::npos ? line_.size() : close + 1;
    sink_.String({at, end - at});
    head_.summary.body_bytes += end - at;
    Emit(line_.substr(at, end - at));
    InList(at);
    return end;
  }

  // A word: each longest keyword at its start is its keyword bytes, every other byte one.
  size_t ReadWord(size_t at) {
    size_t end = at;
    while (end < line_.size() && IsWordByte(line_[end])) ++end;
    while (at < end) {
      size_t length = 0;
      const Keyword* keyword = machine_.LongestKeywordAt({line_.data() + at, end - at}, &length);
      if (!keyword) {
        ++head_.summary.body_bytes;
        Emit(UpperAscii(line_[at]));
        InList(at);
        ++at;
        continue;
      }
      last_keyword_ = {{at, length}, keyword};
      ++keywords_;
      sink_.Keyword(last_keyword_);
      head_.summary.body_bytes += machine_.KeywordBytes();
      if (std::optional<uint8_t> prefix = machine_.KeywordPrefix())
        Emit(static_cast<char>(*prefix));
      Emit(static_cast<char>(keyword->code));
      InList(at);
      at += length;
      if (keyword->role == KeywordRole::kRemark) return ReadRemark(at, end);
      AfterKeyword(keyword, at);
    }
    return end;
  }

  // REM keeps the rest of the line as it is: the rest of its word (in upper case), then,
  // after the blanks that follow, every byte.
  size_t ReadRemark(size_t at, size_t word_end) {
    remark_ = true;
    const TextSpan& rem = last_keyword_.text;
    const bool starts_statement =
        std::all_of(line_.begin() + statement_start_, line_.begin() + rem.offset, IsLineBlank);
    sink_.Remark({rem, head_.summary.body_bytes - machine_.KeywordBytes(), starts_statement});
    head_.summary.body_bytes += word_end - at;
    for (size_t i = at; i < word_end; ++i) Emit(UpperAscii(line_[i]));
    at = SkipBlanks(line_, word_end);
    head_.summary.body_bytes += line_.size() - at;
    Emit(line_.substr(at));
    return line_.size();
  }

  // Where a keyword's numbers stand: the number right after it, or the list after it.
  void AfterKeyword(const Keyword* keyword, size_t at) {
    switch (keyword->role) {
      case KeywordRole::kRange:
      case KeywordRole::kOtherNumbers:
        StartList(keyword, at);
        break;
      case KeywordRole::kOnList:
        on_ = keyword;
        break;
      case KeywordRole::kTarget:
        // GOTO and GOSUB inside an ON statement start its list.
        if (on_ && keyword->takes_on_list) {
          StartList(keyword, at);
          on_ = nullptr;
          break;
        }
        TakeNumberTarget(keyword, at);
        break;
      default:
        break;
    }
  }

  void OpenSite(SiteContent content, bool list = false) {
    open_sites_.push_back({{keywords_ - 1, line_.size(), content, list}, last_keyword_});
  }

  // After GOTO, THEN, ...: the plain number right after it, when the line or the statement
  // ends after it.
  void TakeNumberTarget(const Keyword* keyword, size_t at) {
    const size_t start = SkipBlanks(line_, at);
    if (start == line_.size() || line_[start] == ':') return OpenSite(SiteContent::kNothing);
    if (line_[start] == '"') return OpenSite(SiteContent::kLabel);
    if (keyword->statement_may_follow && IsWordByte(line_[start]))
      return OpenSite(SiteContent::kStatement);
    std::optional<JumpTarget> target = PlainNumberAt(line_, start, highest_);
    const size_t after = target ? SkipBlanks(line_, target->text.End()) : std::string_view::npos;
    if (!target || (after < line_.size() && line_[after] != ':'))
      return OpenSite(SiteContent::kComputed);
    OpenSite(SiteContent::kNumbers);
    target->after = keyword;
    pending_target_ = *target;
  }

  // A list of numbers starts after keyword: it ends at the statement's or the line's end, or
  // where another starts.
  void StartList(const Keyword* keyword, size_t at) {
    EndList();
    list_ = keyword;
    list_commas_ = 0;
    const size_t start = SkipBlanks(line_, at);
    OpenSite(start == line_.size() || line_[start] == ':' ? SiteContent::kNothing
             : line_[start] == '"'                        ? SiteContent::kLabel
                                                          : SiteContent::kNumbers,
             /*list=*/true);
    list_site_ = open_sites_.size() - 1;
    StartElement();
  }
  // A list ends: the numbers of LLIST and DELETE are a range's first and last where it has a
  // comma, and a lone number names one line.
  void EndList() {
    for (JumpTarget& target : list_targets_) {
      if (list_->role == KeywordRole::kRange && list_commas_ > 0 &&
          target.role == TargetRole::kLine)
        target.role = TargetRole::kRangeStart;
      sink_.Target(target);
    }
    list_targets_.clear();
    list_ = nullptr;
  }

  // A byte of the list that is no part of a plain number or a comma between them: the list's
  // numbers are computed (a label stays one).
  void InList(size_t at) {
    if (!list_ || at < plain_until_) return;
    SiteContent& content = open_sites_[list_site_].site.content;
    if (content == SiteContent::kNumbers) content = SiteContent::kComputed;
    element_plain_ = false;
  }

  void EndStatement(size_t end) {
    EndList();
    on_ = nullptr;
    for (ReadingRoom::OpenSite& open : open_sites_) {
      open.site.end = end;
      sink_.Site(open.site, open.keyword);
    }
    open_sites_.clear();
    sink_.Statement({statement_start_, end - statement_start_});
  }

  void StartElement() {
    element_plain_ = true;
    brackets_ = 0;
  }

  // A number in a target's place: 3 bytes where the machine compiles targets (unless it is too
  // high to be a line: its digits stay), its digits where it does not.
  size_t TakeTarget(JumpTarget target, bool in_list) {
    if (in_list) {
      list_targets_.push_back(target);  // its role is known at the list's end
    } else {
      sink_.Target(target);
    }
    const size_t end = target.text.End();
    if (machine_.TargetBytes() == 0 || TooHigh(target, machine_)) {
      plain_until_ = end;  // the digits are read as bytes, and are the list's plain number
      return target.text.offset;
    }
    head_.summary.body_bytes += machine_.TargetBytes();
    if (bytes_) {
      bytes_->push_back(static_cast<char>(*machine_.TargetPrefix()));
      bytes_->push_back(static_cast<char>(target.number >> 8));
      bytes_->push_back(static_cast<char>(target.number & 0xFF));
    }
    return end;
  }

  // A byte that is no blank, string or word: a digit, a sign, a comma.
  size_t ReadOther(size_t at) {
    if (pending_target_ && pending_target_->text.offset == at) {
      JumpTarget target = *pending_target_;
      pending_target_.reset();
      const size_t next = TakeTarget(target, /*in_list=*/false);
      if (next != at) return next;
    } else if (list_ && brackets_ == 0 && IsDigit(line_[at]) && element_plain_) {
      // A list element that is a plain number, ended by a comma, the statement or the line.
      std::optional<JumpTarget> target = PlainNumberAt(line_, at, highest_);
      if (target) {
        size_t after = SkipBlanks(line_, target->text.End());
        if (after == line_.size() || line_[after] == ',' || line_[after] == ':') {
          target->after = list_;
          target->role = list_->role == KeywordRole::kOtherNumbers ? TargetRole::kOtherNumber
                         : list_->role == KeywordRole::kRange && list_commas_ > 0
                             ? TargetRole::kRangeEnd
                             : TargetRole::kLine;
          element_plain_ = false;
          const size_t next = TakeTarget(*target, /*in_list=*/true);
          if (next != at) return next;
        }
      }
    }
    // A comma outside brackets starts the next element; any other byte makes this one more
    // than a plain number.
    const bool comma = list_ && brackets_ == 0 && line_[at] == ',';
    if (comma) {
      ++list_commas_;
      element_plain_ = true;
    } else {
      InList(at);
    }
    ++head_.summary.body_bytes;
    Emit(line_[at]);
    return at + 1;
  }

  std::string_view line_;
  const Machine& machine_;
  const uint32_t highest_;
  Sink& sink_;
  std::string* bytes_;  // the body's bytes, when asked for
  LineHead head_;
  KeywordInLine last_keyword_;
  size_t keywords_ = 0;                    // read so far
  const Keyword* on_ = nullptr;            // an ON whose GOTO or GOSUB has not come yet
  const Keyword* list_ = nullptr;          // the keyword whose list of numbers goes on
  std::vector<JumpTarget>& list_targets_;  // its numbers so far
  size_t list_site_ = 0;                   // its place in open_sites_
  size_t list_commas_ = 0;                 // outside brackets, so far
  size_t plain_until_ = 0;                 // the digits of a number taken as they are end here
  bool element_plain_ = false;             // the list element so far may be a plain number
  int brackets_ = 0;
  std::vector<ReadingRoom::OpenSite>& open_sites_;  // of the statement read now
  size_t statement_start_ = 0;
  std::optional<JumpTarget> pending_target_;
  bool remark_ = false;  // the rest of the line is a remark
};

}  // namespace pc::basic::reading

namespace pc::basic {

// Never blocks. Reads line into sink (see above), with room for the reading's own lists (kept
// by the caller from line to line), and the body's bytes into *body_bytes when given; returns
// the line's summary and number text.
template <typename Sink>
LineHead ReadLinePieces(std::string_view line, const Machine& machine, Sink& sink,
                        ReadingRoom& room, std::string* body_bytes = nullptr) {
  return reading::LineReader<Sink>(line, machine, sink, room, body_bytes).Read();
}

}  // namespace pc::basic
