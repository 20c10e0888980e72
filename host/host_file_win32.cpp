/*
 * Implements the host file operations on Win32 handles. TryOpen turns away device names and pipes,
 * then keeps the handle, whether it is a disk file, and the status found at the open; Length and
 * Status use that kind later. It returns GetLastError values, while the reading, writing and
 * positioning methods pass theirs to ThrowIoError, which looks them up in this host's table.
 * Appending is a flag that WriteAll obeys, not a mode of the handle. Names pass through
 * win32::Wide before they reach the system.
 */
#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"
#include "host/win32_support.hpp"
#include "host/windows_names.hpp"

namespace pc {

// RunErrorCodeFor takes the first entry that matches and gives 162 for an error not listed.
// Sharing and lock violations share code 5 with a plain refusal, so only the untranslated error
// tells them apart.
std::span<const HostErrorMapping> HostErrorTable() {
  static constexpr HostErrorMapping kTable[] = {
      {ERROR_FILE_NOT_FOUND, 2},      {ERROR_PATH_NOT_FOUND, 3},       {ERROR_INVALID_NAME, 3},
      {ERROR_BAD_PATHNAME, 3},        {ERROR_FILENAME_EXCED_RANGE, 3}, {ERROR_DIRECTORY, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},        {ERROR_SHARING_VIOLATION, 5},
      {ERROR_LOCK_VIOLATION, 5},      {ERROR_WRITE_PROTECT, 150},      {ERROR_NOT_READY, 152},
      {ERROR_HANDLE_DISK_FULL, 101},  {ERROR_DISK_FULL, 101},
  };
  return kTable;
}

namespace {

HANDLE Native(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// 1970-01-01 in the 100-nanosecond units of a FILETIME, which count from 1601.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000;

// The attributes stand in for permission bits, so a changed attribute makes FileStatus::Unchanged
// false. Owner and group are 0 for every file and never make a difference there. The change time
// is left at 0 for StatusOfHandle to fill in.
FileStatus StatusFrom(const BY_HANDLE_FILE_INFORMATION& info, bool disk) {
  ULARGE_INTEGER written;
  written.LowPart = info.ftLastWriteTime.dwLowDateTime;
  written.HighPart = info.ftLastWriteTime.dwHighDateTime;
  // The high halves are widened before the shift, since shifting a 32-bit value by 32 is
  // undefined. High 1 and low 2 give 0x100000002.
  return {.device = info.dwVolumeSerialNumber,
          .inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          .size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                                       info.nFileSizeLow),
          // From the 1601 epoch to 1970's first, then in nanoseconds: no overflow until 2262.
          .modified_ns = (static_cast<int64_t>(written.QuadPart) - kUnixEpochIn100ns) * 100,
          .owner = 0,
          .group = 0,
          .permission_bits = info.dwFileAttributes,
          .links = info.nNumberOfLinks,
          .read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0,
          .regular = disk && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)};
}

// StatusFrom with the time the file's status last changed (its attributes, its ACL), which
// only the basic information of an open handle has; 0 where the host does not give it.
FileStatus StatusOfHandle(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info, bool disk) {
  FileStatus status = StatusFrom(info, disk);
  // A failure here is not passed on: the status is still usable, with changed_ns at 0.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    status.changed_ns = (basic.ChangeTime.QuadPart - kUnixEpochIn100ns) * 100;
  return status;
}

}  // namespace

void HostFile::CloseQuietly(intptr_t handle) {
  CloseHandle(Native(handle));
}

// Returns 0 or the GetLastError value. A new handle that is refused as a pipe is closed before the
// object changes, so a file held before stays open in that case.
int HostFile::TryOpen(const std::string& name, FileAccess access) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  // Never write to a port or the console by a file name.
  if (IsWindowsDeviceName(name)) return ERROR_ACCESS_DENIED;
  DWORD rights = access == FileAccess::kReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Asking for DELETE makes the open fail with a sharing violation when another program holds the
  // file without delete sharing, so the caller learns of it before it tries the replacement.
  if (access == FileAccess::kReplace) rights |= DELETE;
  bool create = access == FileAccess::kCreate || access == FileAccess::kCreateChecked;
  // CREATE_ALWAYS also empties an existing file. Both create kinds take the same path here, as the
  // device check goes by the name alone.
  DWORD disposition = create ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE handle = CreateFileW(win32::Wide(name).c_str(), rights,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  // The type is known only once the handle is open, so a pipe is opened first and then given up.
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_PIPE) {  // never written or read as a file
    CloseHandle(handle);
    return ERROR_ACCESS_DENIED;
  }
  if (handle_ >= 0) CloseHandle(Native(handle_));
  handle_ = reinterpret_cast<intptr_t>(handle);
  regular_ = type == FILE_TYPE_DISK;
  // The append flag belonged to the file held before; the new one starts with writes at its own
  // position.
  append_ = false;
  // A device keeps this default status, with size 0 and regular false.
  opened_ = {};
  BY_HANDLE_FILE_INFORMATION info{};
  if (regular_) {
    // Without its status a file would read as empty: the open fails with the host's reason.
    if (!GetFileInformationByHandle(handle, &info)) {
      // Fetched before CloseHandle, which may set another error.
      int error = static_cast<int>(GetLastError());
      CloseHandle(handle);
      handle_ = -1;
      // 0 would tell the caller that the open succeeded, so a missing reason becomes a general
      // failure.
      return error == 0 ? ERROR_GEN_FAILURE : error;
    }
    opened_ = StatusOfHandle(handle, info, true);
  }
  return 0;
}

size_t HostFile::ReadOnce(uint8_t* bytes, size_t count, SourceSite where) {
  DWORD got = 0;
  DWORD want = static_cast<DWORD>(count > (1u << 30) ? (1u << 30) : count);
  if (!ReadFile(Native(handle_), bytes, want, &got, nullptr)) {
    DWORD error = GetLastError();
    // Both errors mean that no more bytes will come, so they are reported as the end and not as a
    // fault.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    ThrowIoError(static_cast<int>(error), where);
  }
  return got;
}

// The position travels in the OVERLAPPED structure. The handle is opened for synchronous use, so
// each read also moves the file position, and a ReadOnce that follows goes on from there.
size_t HostFile::ReadAt(int64_t offset, uint8_t* bytes, size_t count, SourceSite where) {
  size_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    uint64_t position = static_cast<uint64_t>(offset) + done;
    // The 64-bit position is split in two: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!ReadFile(Native(handle_), bytes + done, static_cast<DWORD>(count - done), &got, &at)) {
      DWORD error = GetLastError();
      // With an explicit position, a read that starts at or past the end fails with this error;
      // the bytes gathered so far are the result.
      if (error == ERROR_HANDLE_EOF) break;
      ThrowIoError(static_cast<int>(error), where);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void HostFile::WriteAll(const uint8_t* bytes, size_t count, SourceSite where) {
  size_t done = 0;
  while (done < count) {
    // Not before the first piece, so a short write goes out even with a stop pending; a long one
    // can end between pieces.
    if (done > 0) CheckStop();
    DWORD put = 0;
    // A DWORD cannot hold every size_t: 4 GiB would be cut to 0. Pieces of at most 1 GiB avoid
    // that, so 2.5 GiB goes out as 1, 1 and 0.5.
    DWORD want = static_cast<DWORD>(count - done > (1u << 30) ? (1u << 30) : count - done);
    // Offsets of all ones write at the file's end as it is at that moment.
    OVERLAPPED at_end{};
    at_end.Offset = at_end.OffsetHigh = 0xFFFFFFFF;
    if (!WriteFile(Native(handle_), bytes + done, want, &put, append_ ? &at_end : nullptr))
      ThrowIoError(static_cast<int>(GetLastError()), where);
    // Success with no bytes taken would repeat for ever; it ends as a full disk, run-time error
    // 101.
    if (put == 0) ThrowIoError(ERROR_DISK_FULL, where);
    done += put;
  }
}

int64_t HostFile::Length(SourceSite where) const {
  // Devices count as empty, without asking the host for a size.
  if (!regular_) return 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(handle_), &size)) ThrowIoError(static_cast<int>(GetLastError()), where);
  return size.QuadPart;
}

void HostFile::Truncate(int64_t length, SourceSite where) {
  // Sets the length directly, without moving the file position as SetEndOfFile would require.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &end, sizeof end))
    ThrowIoError(static_cast<int>(GetLastError()), where);
}

void HostFile::SeekTo(int64_t offset, SourceSite where) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (!SetFilePointerEx(Native(handle_), to, nullptr, FILE_BEGIN))
    ThrowIoError(static_cast<int>(GetLastError()), where);
}

void HostFile::AppendFromNowOn(SourceSite) {
  // The host is not called, so this cannot fail; the flag takes effect at the next WriteAll and
  // lasts until another TryOpen succeeds.
  append_ = true;
}

void HostFile::Close(SourceSite where) {
  if (handle_ < 0) return;
  HANDLE handle = Native(handle_);
  // Cleared first, so that a close that throws leaves the object closed and the handle is not
  // closed a second time.
  handle_ = -1;
  if (!CloseHandle(handle)) ThrowIoError(static_cast<int>(GetLastError()), where);
}

FileStatus HostFile::Status(SourceSite where) const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(Native(handle_), &info))
    ThrowIoError(static_cast<int>(GetLastError()), where);
  return StatusOfHandle(Native(handle_), info, regular_);
}

size_t LastNamePartStart(std::string_view path) {
  // The colon matters for names relative to a drive: "C:a.txt" gives 2, and "C:\dir\a" gives 7.
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string NameAsOpened(const std::string& name) {
  return WithoutTrailingDotsAndBlanks(name);
}

bool IsNotFound(int host_error) {
  // A missing folder on the way is ERROR_PATH_NOT_FOUND and does not count here.
  return host_error == ERROR_FILE_NOT_FOUND;
}

bool IsInUse(int host_error) {
  return host_error == ERROR_SHARING_VIOLATION || host_error == ERROR_LOCK_VIOLATION;
}

bool IsPermissionDenied(int host_error) {
  return host_error == ERROR_ACCESS_DENIED;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory, so folders have a status
// too, with regular false. A link is followed to its target.
bool StatusOf(const std::string& name, FileStatus* status) {
  if (name.empty() || IsWindowsDeviceName(name)) return false;
  // No access rights asked: this only looks, whatever the file's sharing allows.
  HANDLE handle = CreateFileW(win32::Wide(name).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = GetFileInformationByHandle(handle, &info);
  bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  // Written only on success; otherwise *status keeps what it held.
  if (known) *status = StatusOfHandle(handle, info, disk);
  CloseHandle(handle);
  return known;
}

bool NameExists(const std::string& name) {
  if (name.empty()) return false;
  // A device name stands everywhere; the attributes of a link are its own, not its target's.
  if (IsWindowsDeviceName(name)) return true;
  // Any failure of the query counts as absent, also a refusal of access on the way to the name.
  return GetFileAttributesW(win32::Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace pc
