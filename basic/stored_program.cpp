#include "basic/stored_program.hpp"

#include <cstring>

#include "basic/pc1360.hpp"
#include "basic/stored_line.hpp"

namespace pc::basic {
namespace {

// Longer than any line the machine reads (it edits 80 characters and stores a body of 255
// bytes): the rest of such a line is not kept, and the line is not stored.
constexpr size_t kLongestLineRead = 64 * 1024;

}  // namespace

void StoredProgram::StartFile(Charset charset) {
  charset_ = charset;
  pending_.clear();
  after_cr_ = false;
  at_file_start_ = true;
  pending_too_long_ = false;
  bytes_ = 0;
  for (uint32_t number : numbers_used_) body_of_number_[number] = 0;
  numbers_used_.clear();
}

void StoredProgram::Feed(std::string_view bytes) {
  size_t at = 0;
  if (after_cr_ && !bytes.empty() && bytes[0] == '\n') at = 1;
  after_cr_ = false;
  while (at < bytes.size()) {
    const char* start = bytes.data() + at;
    size_t left = bytes.size() - at;
    // The next CR or LF, whichever comes first.
    const void* cr = std::memchr(start, '\r', left);
    size_t run = cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : left;
    const void* lf = std::memchr(start, '\n', run);
    if (lf) run = static_cast<size_t>(static_cast<const char*>(lf) - start);
    if (run == left) {  // no line end in the rest: the line goes on in the next bytes
      if (pending_.size() + run > kLongestLineRead) {
        pending_too_long_ = true;
      } else {
        pending_.append(start, run);
      }
      return;
    }
    if (pending_.empty() && !pending_too_long_) {
      AddLine(std::string_view(start, run));
    } else {
      if (pending_.size() + run > kLongestLineRead) pending_too_long_ = true;
      if (!pending_too_long_) pending_.append(start, run);
      EndLine();
    }
    at += run + 1;
    if (start[run] == '\r') {
      if (at < bytes.size()) {
        if (bytes[at] == '\n') ++at;
      } else {
        after_cr_ = true;
      }
    }
  }
}

void StoredProgram::Finish() {
  if (!pending_.empty() || pending_too_long_) EndLine();
}

void StoredProgram::EndLine() {
  if (!pending_too_long_) AddLine(pending_);
  pending_.clear();
  pending_too_long_ = false;
  at_file_start_ = false;
}

void StoredProgram::AddLine(std::string_view line) {
  std::string codes;
  if (charset_ != Charset::kNone) {
    // As varnel sends it: each spelling of a code as that code.
    for (size_t at = 0; at < line.size();) {
      Encoded step = EncodeNext(line.substr(at), at_file_start_ && at == 0, charset_);
      codes += step.codes;
      at += step.consumed;
    }
    line = codes;
  } else if (at_file_start_ && line.starts_with("\xEF\xBB\xBF")) {
    line.remove_prefix(3);  // a byte order mark is never sent
  }
  at_file_start_ = false;
  StoredLine stored = ReadStoredLine(line);
  if (!stored.number || *stored.number < static_cast<uint32_t>(kLowestLineNumber) ||
      *stored.number > static_cast<uint32_t>(kHighestLineNumber))
    return;
  if (body_of_number_.empty()) body_of_number_.assign(kHighestLineNumber + 1, 0);
  uint16_t& body = body_of_number_[*stored.number];
  // A line of that number before is gone: replaced, or deleted by a number alone (a body
  // too long to store leaves the earlier line as it was: the machine refuses the new one).
  if (!stored.stored && !stored.only_number) return;
  if (body != 0) {
    bytes_ -= body + 4;
  } else if (stored.stored) {
    numbers_used_.push_back(*stored.number);
  }
  body = stored.stored ? static_cast<uint16_t>(stored.body_bytes) : 0;
  if (body != 0) bytes_ += body + 4;
}

}  // namespace pc::basic
