// The reading of one line, in the order the machine takes it: the number and what is dropped
// after it; the body byte by byte (blanks, strings, words with their keywords, a remark, and
// every other byte); the numbers in a target's place, single or in the lists of ON, LLIST,
// DELETE, RENUM and CHAIN, with what each names; what stands after each keyword that takes
// line numbers; and the statements. When asked for, the stored bytes are made on the way.
#include "basic/stored_line.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "basic/line_reading.hpp"

namespace pc::basic {
namespace {

// ReadStoredLine's sink: every piece into the line's lists.
struct StoredLineSink {
  StoredLine& line;
  void Keyword(const KeywordInLine& keyword) { line.keywords.push_back(keyword); }
  void Target(const JumpTarget& target) { line.targets.push_back(target); }
  void Site(const NumberSite& site, const KeywordInLine&) { line.sites.push_back(site); }
  void Statement(TextSpan statement) { line.statements.push_back(statement); }
  void String(TextSpan string) { line.strings.push_back(string); }
  void Remark(const RemarkAt& remark) { line.remark = remark.text.offset; }
};

LineHead ReadInto(std::string_view line, const Machine& machine, StoredLine& read,
                  std::string* body) {
  read.statements.clear();
  read.keywords.clear();
  read.targets.clear();
  read.sites.clear();
  read.strings.clear();
  read.remark.reset();
  StoredLineSink sink{read};
  const LineHead head = ReadLinePieces(line, machine, sink, read.room, body);
  read.number = head.summary.number;
  read.number_text = head.number_text;
  read.stored = head.summary.stored;
  read.only_number = head.summary.only_number;
  read.body_bytes = head.summary.body_bytes;
  // In the order they stand (a list's numbers were given at its end).
  auto by_place = [](const JumpTarget& a, const JumpTarget& b) {
    return a.text.offset < b.text.offset;
  };
  if (!std::is_sorted(read.targets.begin(), read.targets.end(), by_place))
    std::sort(read.targets.begin(), read.targets.end(), by_place);
  return head;
}

}  // namespace

void ReadStoredLine(std::string_view line, const Machine& machine, StoredLine& read) {
  ReadInto(line, machine, read, nullptr);
}

StoredLine ReadStoredLine(std::string_view line, const Machine& machine) {
  StoredLine read;
  ReadStoredLine(line, machine, read);
  return read;
}

std::optional<uint32_t> LineNumberOf(std::string_view line, const Machine& machine,
                                     TextSpan* text) {
  uint32_t number = 0;
  TextSpan span;
  if (reading::ReadNumber(line, machine.Limits().highest_number, &number, &span) ==
      std::string_view::npos)
    return std::nullopt;
  if (text) *text = span;
  return number;
}

std::string ReadingOfWord(std::string_view word, const Machine& machine) {
  // The word read as a line of its own: "1 " and the word, whose keywords the reading gives.
  struct Keywords {
    std::vector<KeywordInLine> found;
    void Keyword(const KeywordInLine& keyword) { found.push_back(keyword); }
    void String(TextSpan) {}
    void Target(const JumpTarget&) {}
    void Site(const NumberSite&, const KeywordInLine&) {}
    void Statement(TextSpan) {}
    void Remark(const RemarkAt&) {}
  } keywords;
  const std::string line = "1 " + std::string(word);
  ReadingRoom room;
  ReadLinePieces(line, machine, keywords, room);
  if (keywords.found.empty()) return {};
  std::string reading;
  size_t at = 2;
  auto letters_up_to = [&](size_t end) {
    if (end <= at) return;
    if (!reading.empty()) reading.push_back(' ');
    for (size_t i = at; i < end; ++i) reading.push_back(UpperAscii(line[i]));
  };
  for (const KeywordInLine& keyword : keywords.found) {
    letters_up_to(keyword.text.offset);
    if (!reading.empty()) reading.push_back(' ');
    reading.append(keyword.keyword->text);
    at = keyword.text.End();
  }
  letters_up_to(line.size());
  return reading;
}

std::string StoredBytesOf(std::string_view line, const Machine& machine) {
  std::string body;
  StoredLine read;
  ReadInto(line, machine, read, &body);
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
