/*
 * Works out what a machine would hold after reading a program file: a body size and file line per
 * line number, and the running byte total. Feed and Finish pass bytes to lines_, which hands whole
 * lines back to AddLine; that reads each one and lets Keep settle its effect. StartFile must come
 * before each further file, or the earlier lines still count.
 */
#include "basic/stored_program.hpp"

#include "base/bytes.hpp"

namespace pc::basic {

void StoredProgram::StartFile(Charset charset) {
  charset_ = charset;
  lines_.Start();
  bytes_ = 0;
  // Only entries listed in numbers_used_ can be nonzero, so the reset costs as much as the last
  // file used, not the whole table.
  for (uint32_t number : numbers_used_) {
    body_of_[number] = 0;
    file_line_of_[number] = 0;
    // Zeroes 64 flags at once, which is right because every number flagged in that word is listed
    // here too.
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

std::string_view WithoutByteOrderMark(std::string_view line, int64_t file_line) {
  if (file_line == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  return line;
}

std::string_view TextToRead(std::string_view line, int64_t file_line, Charset charset,
                            const Machine& machine, std::string& codes) {
  line = WithoutByteOrderMark(line, file_line);
  if (charset == Charset::kNone) return line;
  codes.clear();
  for (size_t at = 0; at < line.size();) {
    Encoded step = EncodeNext(line.substr(at), false, charset, machine);
    codes += step.codes;
    at += step.consumed;
  }
  return codes;
}

const StoredLine& StoredProgram::AddLine(std::string_view line, int64_t file_line, bool cut) {
  ReadStoredLine(TextToRead(line, file_line, charset_, machine_, codes_), machine_, read_);
  Keep(SummaryOf(read_), file_line, cut);
  return read_;
}

void StoredProgram::Keep(const LineSummary& stored, int64_t file_line, bool cut) {
  // This range check also guards the table indexing below.
  if (!stored.number || *stored.number < 1 || *stored.number > machine_.Limits().highest_number)
    return;
  // A body too long to store leaves the earlier line of that number as it was: the machine
  // refuses the new one. Otherwise the earlier line is gone: replaced, or deleted by the
  // number alone.
  const LineEffect effect = EffectOf(stored, cut);
  if (effect == LineEffect::kLeaves) return;
  const bool kept = effect == LineEffect::kTakesPlace;
  const uint32_t number = *stored.number;
  // The old cost comes off first: 10 A=1 and then 10 PRINT A give 7 - 7 + 7 = 7. A line deleted
  // and then given again has body 0 but its flag still set, so it isn't listed twice.
  if (body_of_[number] != 0) {
    bytes_ -= body_of_[number] + 4;
  } else if (kept && !((used_[number / 64] >> (number % 64)) & 1)) {
    used_[number / 64] |= uint64_t{1} << (number % 64);  // each number listed once
    numbers_used_.push_back(number);
  }
  body_of_[number] = kept ? static_cast<uint16_t>(stored.body_bytes) : 0;
  file_line_of_[number] = kept ? file_line : 0;
  if (kept) bytes_ += static_cast<int64_t>(stored.body_bytes) + 4;
}

}  // namespace pc::basic
