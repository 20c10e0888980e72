#include "basic/remarks.hpp"

#include <optional>

#include "base/bytes.hpp"
#include "basic/line_reading.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_program.hpp"

namespace pc::basic {
namespace {

// What a remark's dropping needs of a whole program: the numbers its targets name and whether
// a target is computed.
struct ProgramTargets {
  std::vector<bool> named;
  bool computed = false;

  void Keyword(const KeywordInLine&) {}
  void String(TextSpan) {}
  void Statement(TextSpan) {}
  void Remark(const RemarkAt&) {}
  void Target(const JumpTarget& target) {
    if (target.role == TargetRole::kLine && target.number < named.size())
      named[target.number] = true;
  }
  void Site(const NumberSite& site, const KeywordInLine& keyword) {
    computed = computed || JumpsAnywhere(site, keyword);
  }
};

// A line's remark, if it has one.
struct RemarkOfLine {
  std::optional<RemarkAt> remark;
  void Keyword(const KeywordInLine&) {}
  void String(TextSpan) {}
  void Statement(TextSpan) {}
  void Target(const JumpTarget&) {}
  void Site(const NumberSite&, const KeywordInLine&) {}
  void Remark(const RemarkAt& at) { remark = at; }
};

}  // namespace

RemarklessProgram DropRemarks(std::string_view program, const Machine& machine,
                              bool keep_line_places) {
  RemarklessProgram result;
  // The program ends at its first Ctrl-Z; what follows goes as it is.
  const size_t program_end = std::min(program.find(static_cast<char>(kCtrlZ)), program.size());
  const std::string_view lines = program.substr(0, program_end);
  ReadingRoom room;
  // A line too long for the machine goes as it is.
  auto readable = [](std::string_view text) { return text.size() <= ProgramLines::kLongestLine; };
  auto text_of = [&lines](const LineSpan& line) {
    return lines.substr(line.text_begin, line.end - line.text_begin);
  };
  const uint32_t highest = machine.Limits().highest_number;
  ProgramTargets targets{std::vector<bool>(highest + size_t{1})};
  ForEachLine(lines, [&](const LineSpan& line, int64_t) {
    if (readable(text_of(line))) ReadLinePieces(text_of(line), machine, targets, room);
  });
  // The numbers of the lines sent so far that are more than a remark: a remark line after one
  // of them must replace it.
  std::vector<bool> sent(highest + size_t{1});
  ForEachLine(lines, [&](const LineSpan& line, int64_t) {
    const std::string_view text = text_of(line);
    const std::string_view mark = lines.substr(line.begin, line.text_begin - line.begin);
    const std::string_view whole = lines.substr(line.begin, line.end - line.begin);
    const std::string_view line_end = lines.substr(line.end, line.next - line.end);
    RemarkOfLine found;
    if (readable(text)) ReadLinePieces(text, machine, found, room);
    TextSpan number_text;
    const std::optional<uint32_t> number =
        readable(text) ? LineNumberOf(text, machine, &number_text) : std::nullopt;
    const bool numbered = number && *number <= highest;
    std::string_view kept = whole;
    std::string replaced;
    if (found.remark) {
      const RemarkAt& remark = *found.remark;
      // What stays of the body: the bytes before the remark's statement's colon, or all up to
      // REM and REM itself. Nothing stays of a remark that starts the body, or whose colon is
      // all the body has before it.
      const bool alone = remark.starts_statement && remark.body_before <= 1;
      if (numbered && !alone) sent[*number] = true;
      if (remark.starts_statement && !alone) {
        size_t cut = remark.text.offset;
        while (cut > 0 && IsLineBlank(text[cut - 1])) --cut;
        if (cut > 0 && text[cut - 1] == ':') --cut;
        while (cut > 0 && IsLineBlank(text[cut - 1])) --cut;
        kept = whole.substr(0, mark.size() + cut);
      } else if (!remark.starts_statement) {
        kept = whole.substr(0, mark.size() + remark.text.End());
      } else if (targets.computed || (numbered && (targets.named[*number] || sent[*number]))) {
        // A line that is only a remark, which a jump may need or which must replace an
        // earlier line: its number and REM.
        replaced.assign(mark).append(text.substr(0, number_text.End()));
        replaced.append(" ").append(text.substr(remark.text.offset, remark.text.length));
        kept = replaced;
      } else {
        // The line goes whole; a byte order mark stays where it was.
        result.text.append(mark);
        if (keep_line_places) result.text.append(line_end);
        result.lines.push_back({result.text.size(), line.next});
        return;
      }
    } else if (numbered) {
      sent[*number] = true;
    }
    result.text.append(kept).append(line_end);
    result.lines.push_back({result.text.size(), line.next});
  });
  result.text.append(program.substr(program_end));
  return result;
}

}  // namespace pc::basic
