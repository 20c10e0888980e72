#include "basic/stored_program.hpp"


#include "base/bytes.hpp"
#include "basic/pc1360.hpp"

namespace pc::basic {

void StoredProgram::StartFile(Charset charset) {
  charset_ = charset;
  lines_.Start();
  bytes_ = 0;
  for (uint32_t number : numbers_used_) {
    body_of_[number] = 0;
    file_line_of_[number] = 0;
    used_[number / 64] = 0;
  }
  numbers_used_.clear();
}

void StoredProgram::Feed(std::string_view bytes) {
  lines_.Feed(bytes, [this](std::string_view line, LineEnd, int64_t file_line, bool cut) {
    AddLine(line, file_line, cut);
  });
}

void StoredProgram::Finish() {
  lines_.Finish([this](std::string_view line, LineEnd, int64_t file_line, bool cut) {
    AddLine(line, file_line, cut);
  });
}

std::string_view StoredProgram::AsSent(std::string_view line, bool at_file_start) {
  if (charset_ == Charset::kNone) {
    // A byte order mark is an editor's, never part of the program.
    if (at_file_start && line.starts_with(kByteOrderMark)) line.remove_prefix(3);
    return line;
  }
  codes_.clear();
  for (size_t at = 0; at < line.size();) {
    Encoded step = EncodeNext(line.substr(at), at_file_start && at == 0, charset_);
    codes_ += step.codes;
    at += step.consumed;
  }
  return codes_;
}

const StoredLine& StoredProgram::AddLine(std::string_view line, int64_t file_line, bool cut) {
  StoredLine& stored = read_;
  ReadStoredLine(AsSent(line, file_line == 1), stored);
  if (cut) stored.stored = false;
  if (!stored.number || *stored.number < static_cast<uint32_t>(kLowestLineNumber) ||
      *stored.number > static_cast<uint32_t>(kHighestLineNumber))
    return stored;
  // A body too long to store leaves the earlier line of that number as it was: the machine
  // refuses the new one. Otherwise the earlier line is gone: replaced, or deleted by the
  // number alone.
  if (!stored.stored && !stored.only_number) return stored;
  const uint32_t number = *stored.number;
  if (body_of_[number] != 0) {
    bytes_ -= body_of_[number] + 4;
  } else if (stored.stored && !((used_[number / 64] >> (number % 64)) & 1)) {
    used_[number / 64] |= uint64_t{1} << (number % 64);  // each number listed once
    numbers_used_.push_back(number);
  }
  body_of_[number] = stored.stored ? static_cast<uint16_t>(stored.body_bytes) : 0;
  file_line_of_[number] = stored.stored ? file_line : 0;
  if (stored.stored) bytes_ += static_cast<int64_t>(stored.body_bytes) + 4;
  return stored;
}

}  // namespace pc::basic
