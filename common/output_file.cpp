/*
 * Settles at construction whether the output is the input itself, then writes either straight to
 * the named file or to a temporary one that Close commits or abandons.
 */
#include "common/output_file.hpp"

namespace pc {

OutputFile::OutputFile(const std::string& name, RecordFile& input)
    : name_(name), input_status_(input.Host().StatusAtOpen()) {
  FileStatus output_status;
  exists_ = StatusOf(name, &output_status);
  plain_file_or_absent_ = !exists_ || output_status.regular;
  replaces_input_ = exists_ && output_status.SameFile(input_status_);
}

void OutputFile::Create(Where where) {
  if (!replaces_input_) {
    records_.Create(name_, where,
                    plain_file_or_absent_ ? FileAccess::kCreateChecked : FileAccess::kCreate);
    return;
  }
  HostFile temporary = replacement_.Begin(name_, where);
  replacement_.KeepRights(temporary, input_status_, where);
  records_.Open(std::move(temporary));
}

void OutputFile::Close(bool complete, Where where) {
  // Closed before Commit, so that what takes the input's place is a finished file.
  records_.Close(where);
  if (!replaces_input_) return;
  if (complete) {
    replacement_.Commit(&input_status_, where);
  } else {
    replacement_.Abandon();
  }
}

}  // namespace pc
