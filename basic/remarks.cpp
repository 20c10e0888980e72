#include "basic/remarks.hpp"

#include <optional>

#include "base/bytes.hpp"
#include "basic/line_reading.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_program.hpp"

namespace pc::basic {
namespace {

// A line of the file: its text without its line end, and the end's bytes.
struct FileLine {
  std::string_view text;
  std::string_view end;
};

// The lines of text as the checks split them: at CR LF, CR or LF.
std::vector<FileLine> LinesOf(std::string_view text) {
  std::vector<FileLine> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(at), {}});
      break;
    }
    const size_t end_length =
        text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    lines.push_back({text.substr(at, end - at), text.substr(end, end_length)});
    at = end + end_length;
  }
  return lines;
}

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
  const std::vector<FileLine> lines = LinesOf(program.substr(0, program_end));
  ReadingRoom room;
  auto program_text = [&](size_t index) {
    // The first line without its byte order mark, which stays.
    return index == 0 ? WithoutByteOrderMark(lines[0].text, 1) : lines[index].text;
  };
  const uint32_t highest = machine.Limits().highest_number;
  ProgramTargets targets{std::vector<bool>(highest + size_t{1})};
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].text.size() <= ProgramLines::kLongestLine)
      ReadLinePieces(program_text(i), machine, targets, room);
  // The numbers of the lines sent so far that are more than a remark: a remark line after one
  // of them must replace it.
  std::vector<bool> sent(highest + size_t{1});
  size_t file_at = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const FileLine& line = lines[i];
    const std::string_view text = program_text(i);
    const std::string_view mark = line.text.substr(0, line.text.size() - text.size());
    file_at += line.text.size() + line.end.size();
    // A line too long for the machine goes as it is.
    const bool readable = text.size() <= ProgramLines::kLongestLine;
    RemarkOfLine found;
    if (readable) ReadLinePieces(text, machine, found, room);
    TextSpan number_text;
    const std::optional<uint32_t> number =
        readable ? LineNumberOf(text, machine, &number_text) : std::nullopt;
    const bool numbered = number && *number <= highest;
    std::string_view kept = line.text;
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
        kept = line.text.substr(0, mark.size() + cut);
      } else if (!remark.starts_statement) {
        kept = line.text.substr(0, mark.size() + remark.text.End());
      } else if (targets.computed || (numbered && (targets.named[*number] || sent[*number]))) {
        // A line that is only a remark, which a jump may need or which must replace an
        // earlier line: its number and REM.
        replaced.assign(mark).append(text.substr(0, number_text.End()));
        replaced.append(" ").append(text.substr(remark.text.offset, remark.text.length));
        kept = replaced;
      } else {
        kept = {};  // the line goes whole
      }
      if (kept.empty() && replaced.empty()) {
        result.text.append(mark);  // a byte order mark stays where it was
        if (keep_line_places) result.text.append(line.end);
        result.lines.push_back({result.text.size(), file_at});
        continue;
      }
    }
    if (numbered && !found.remark) sent[*number] = true;
    result.text.append(kept).append(line.end);
    result.lines.push_back({result.text.size(), file_at});
  }
  result.text.append(program.substr(program_end));
  return result;
}

}  // namespace pc::basic
