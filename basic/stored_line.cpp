// The reading of one line, in the order the machine takes it: the number and what is dropped
// after it; the body byte by byte (blanks, strings, words with their keywords, a remark, and
// every other byte); the numbers in a target's place, single or in the lists of ON, LLIST,
// DELETE, RENUM and CHAIN, with what each names; what stands after each keyword that takes
// line numbers; and the statements. When asked for, the stored bytes are made on the way.
#include "basic/stored_line.hpp"

#include <algorithm>
#include <array>

namespace pc::basic {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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
  while (at < line.size() && IsLineBlank(line[at])) ++at;
  return at;
}

// A plain number at `at`: digits with blanks between them; its span ends at its last digit.
// None for no digit. A number above highest has the number highest + 1.
std::optional<JumpTarget> PlainNumberAt(std::string_view line, size_t at, uint32_t highest) {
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

class LineReader {
 public:
  LineReader(std::string_view line, const Machine& machine, StoredLine& result, std::string* bytes)
      : line_(line),
        machine_(machine),
        highest_(machine.Limits().highest_number),
        result_(result),
        bytes_(bytes) {
    result_.number.reset();
    result_.number_text = {};
    result_.stored = result_.only_number = false;
    result_.body_bytes = 0;
    result_.statements.clear();
    result_.keywords.clear();
    result_.targets.clear();
    result_.sites.clear();
    result_.strings.clear();
    result_.remark.reset();
  }

  void Read() {
    size_t at = SkipBlanks(line_, 0);
    size_t digits = at;
    uint64_t number = 0;
    while (digits < line_.size() && IsDigit(line_[digits])) {
      number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(line_[digits] - '0'),
                                  uint64_t{highest_} + 1);  // out of range, no overflow
      ++digits;
    }
    if (digits == at) return;  // no line number: not a program line
    result_.number = static_cast<uint32_t>(number);
    result_.number_text = {at, digits - at};
    // After the number, blanks and one colon are dropped.
    at = SkipBlanks(line_, digits);
    if (at < line_.size() && line_[at] == ':') at = SkipBlanks(line_, at + 1);
    result_.only_number = at == line_.size();
    statement_start_ = at;
    ReadBody(at);
    EndStatement(line_.size());
    result_.stored = number >= 1 && number <= highest_ && !result_.only_number &&
                     result_.body_bytes <= machine_.Limits().body_bytes;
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
    result_.strings.push_back({at, end - at});
    result_.body_bytes += end - at;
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
      const Keyword* keyword = machine_.LongestKeywordAt(line_.substr(at, end - at), &length);
      if (!keyword) {
        ++result_.body_bytes;
        Emit(Upper(line_[at]));
        InList(at);
        ++at;
        continue;
      }
      result_.keywords.push_back({{at, length}, keyword});
      result_.body_bytes += machine_.KeywordBytes();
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
    result_.remark = result_.keywords.back().text.offset;
    result_.body_bytes += word_end - at;
    for (size_t i = at; i < word_end; ++i) Emit(Upper(line_[i]));
    at = SkipBlanks(line_, word_end);
    result_.body_bytes += line_.size() - at;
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
    result_.sites.push_back({result_.keywords.size() - 1, line_.size(), content, list});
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
    list_targets_ = result_.targets.size();
    list_commas_ = 0;
    const size_t start = SkipBlanks(line_, at);
    OpenSite(start == line_.size() || line_[start] == ':' ? SiteContent::kNothing
             : line_[start] == '"'                        ? SiteContent::kLabel
                                                          : SiteContent::kNumbers,
             /*list=*/true);
    list_site_ = result_.sites.size() - 1;
    StartElement();
  }
  // A list ends: the numbers of LLIST and DELETE are a range's first and last where it has a
  // comma, and a lone number names one line.
  void EndList() {
    if (list_ && list_->role == KeywordRole::kRange && list_commas_ > 0) {
      for (size_t i = list_targets_; i < result_.targets.size(); ++i)
        if (result_.targets[i].role == TargetRole::kLine)
          result_.targets[i].role = TargetRole::kRangeStart;
    }
    list_ = nullptr;
  }

  // A byte of the list that is no part of a plain number or a comma between them: the list's
  // numbers are computed (a label stays one).
  void InList(size_t at) {
    if (!list_ || at < plain_until_) return;
    SiteContent& content = result_.sites[list_site_].content;
    if (content == SiteContent::kNumbers) content = SiteContent::kComputed;
    element_plain_ = false;
  }

  void EndStatement(size_t end) {
    EndList();
    on_ = nullptr;
    for (size_t i = sites_open_; i < result_.sites.size(); ++i) result_.sites[i].end = end;
    sites_open_ = result_.sites.size();
    result_.statements.push_back({statement_start_, end - statement_start_});
  }

  void StartElement() {
    element_plain_ = true;
    brackets_ = 0;
  }

  // A number in a target's place: 3 bytes where the machine compiles targets (unless it is too
  // high to be a line: its digits stay), its digits where it does not.
  size_t TakeTarget(JumpTarget target) {
    result_.targets.push_back(target);
    const size_t end = target.text.End();
    if (machine_.TargetBytes() == 0 || TooHigh(target, machine_)) {
      plain_until_ = end;  // the digits are read as bytes, and are the list's plain number
      return target.text.offset;
    }
    result_.body_bytes += machine_.TargetBytes();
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
      const size_t next = TakeTarget(target);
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
          const size_t next = TakeTarget(*target);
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
    ++result_.body_bytes;
    Emit(line_[at]);
    return at + 1;
  }

  std::string_view line_;
  const Machine& machine_;
  const uint32_t highest_;
  StoredLine& result_;
  std::string* bytes_;             // the body's bytes, when asked for
  const Keyword* on_ = nullptr;    // an ON whose GOTO or GOSUB has not come yet
  const Keyword* list_ = nullptr;  // the keyword whose list of numbers goes on
  size_t list_targets_ = 0;        // where its numbers start in targets
  size_t list_site_ = 0;           // its place in sites
  size_t list_commas_ = 0;         // outside brackets, so far
  size_t plain_until_ = 0;         // the digits of a number taken as they are end here
  bool element_plain_ = false;     // the list element so far may be a plain number
  int brackets_ = 0;
  size_t sites_open_ = 0;  // the sites of the statement read now start here
  size_t statement_start_ = 0;
  std::optional<JumpTarget> pending_target_;
};

}  // namespace

void ReadStoredLine(std::string_view line, const Machine& machine, StoredLine& read) {
  LineReader(line, machine, read, nullptr).Read();
}

StoredLine ReadStoredLine(std::string_view line, const Machine& machine) {
  StoredLine read;
  ReadStoredLine(line, machine, read);
  return read;
}

std::string StoredBytesOf(std::string_view line, const Machine& machine) {
  std::string body;
  StoredLine read;
  LineReader(line, machine, read, &body).Read();
  if (!read.stored) return {};
  std::string bytes;
  bytes.push_back(static_cast<char>(*read.number >> 8));
  bytes.push_back(static_cast<char>(*read.number & 0xFF));
  bytes.push_back(static_cast<char>(body.size() + 1));
  bytes += body;
  bytes.push_back('\r');
  return bytes;
}

}  // namespace pc::basic
