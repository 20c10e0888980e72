/*
 * Writes a conversion's output, by way of a temporary file and a rename when the name leads to the
 * input; temporary_name_ is non-empty while that file still has to be renamed or removed.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/output_file.hpp"
#include "common/run_error.hpp"

namespace pc {

OutputFile::~OutputFile() {
  if (!temporary_name_.empty()) ::unlink(temporary_name_.c_str());
}

void OutputFile::Create(const std::string& name, RecordFile& input, Where where) {
  HostFile::Identity output_identity;
  bool is_input =
      IdentityOf(name, &output_identity) && output_identity == input.Host().GetIdentity(where);
  if (!is_input) {
    records_.Create(name, where);
    return;
  }
  // Write beside the real file, so that the final rename stays on one file system and a
  // symbolic link keeps pointing at the converted file.
  char* real = ::realpath(name.c_str(), nullptr);
  if (!real) ThrowIoError(errno, where);
  target_name_ = real;
  ::free(real);
  size_t slash = target_name_.rfind('/');
  // For /w/a.bas this is /w/.a.bas.pc1360kit-XXXXXX, where mkstemp replaces the X's to make an
  // unused name.
  std::string pattern = target_name_.substr(0, slash + 1) + "." + target_name_.substr(slash + 1) +
                        ".pc1360kit-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) ThrowIoError(errno, where);
  ::close(fd);
  temporary_name_ = pattern;
  permissions_ = input.Host().PermissionBits(where);
  records_.Create(temporary_name_, where);
}

void OutputFile::Close(bool complete, Where where) {
  records_.Close(where);
  if (temporary_name_.empty()) return;
  if (!complete) {
    ::unlink(temporary_name_.c_str());
    temporary_name_.clear();
    return;
  }
  // mkstemp creates its file for the owner alone, so the input's permission bits are put back
  // before the rename.
  if (::chmod(temporary_name_.c_str(), permissions_) != 0) ThrowIoError(errno, where);
  if (::rename(temporary_name_.c_str(), target_name_.c_str()) != 0) ThrowIoError(errno, where);
  // Cleared only after the rename: when a step above throws, the destructor still finds the name
  // and removes the file.
  temporary_name_.clear();
}

}  // namespace pc
