// What an open file does alike on every host, on top of the host's own calls in
// host_file_posix.cpp and host_file_win32.cpp.
#include "host/host_file.hpp"

#include "base/stop_signals.hpp"
#include "host/host_errors.hpp"

namespace pc {

// opened_ goes back to its defaults, so StatusAtOpen gives size 0 for an adopted handle until
// another open fills it.
void HostFile::AdoptNative(intptr_t handle, bool regular) {
  if (handle_ >= 0) CloseQuietly(handle_);
  handle_ = handle;
  regular_ = regular;
  append_ = false;
  opened_ = {};
}

// Without the self check the file would close its own handle and then keep it. The source's
// handle_ becomes -1 so that its destructor does not close what now belongs here.
HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) CloseQuietly(handle_);
    handle_ = other.handle_;
    regular_ = other.regular_;
    append_ = other.append_;
    opened_ = other.opened_;
    other.handle_ = -1;
  }
  return *this;
}

HostFile::~HostFile() {
  if (handle_ >= 0) CloseQuietly(handle_);
}

void HostFile::Open(const std::string& name, FileAccess access, SourceSite where) {
  CheckStop();
  // The error waits until the second CheckStop, so a stop that interrupted the open comes before
  // its run-time error.
  int error = TryOpen(name, access);
  CheckStop();
  if (error != 0) ThrowIoError(error, where);
}

bool HostFile::ReadWhole(std::string* bytes, SourceSite where) {
  bytes->assign(static_cast<size_t>(opened_.size), '\0');
  return Read(reinterpret_cast<uint8_t*>(bytes->data()), bytes->size(), where) == bytes->size();
}

// A short ReadOnce is not yet the end; only one of 0 bytes is.
size_t HostFile::Read(uint8_t* bytes, size_t count, SourceSite where) {
  size_t done = 0;
  while (done < count) {
    if (done > 0) CheckStop();
    size_t got = ReadOnce(bytes + done, count - done, where);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace pc
