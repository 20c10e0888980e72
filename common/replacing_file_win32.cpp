#include <cstdio>

#include "common/replacing_file.hpp"
#include "common/run_error.hpp"
#include "common/win32_support.hpp"

namespace pc {

ReplacingFile::~ReplacingFile() {
  Abandon();
}

HostFile ReplacingFile::Begin(const std::string& target, SourceSite where) {
  Abandon();
  target_ = target;
  real_path_ = target;
  // The real file a symbolic link leads to, so that the link keeps leading to the result.
  HANDLE existing = CreateFileW(win32::Wide(target).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    wchar_t path[32768];
    DWORD length = GetFinalPathNameByHandleW(existing, path, 32768, FILE_NAME_NORMALIZED);
    if (length > 0 && length < 32768) real_path_ = win32::Utf8(std::wstring_view(path, length));
    CloseHandle(existing);
  }
  size_t slash = real_path_.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string() : real_path_.substr(0, slash + 1);
  // A short name, so that it is valid however long the target's own name is.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    unsigned mix = static_cast<unsigned>(GetTickCount64()) * 2654435761u ^
                   GetCurrentProcessId() * 40503u ^ ++counter * 97u;
    std::snprintf(suffix, sizeof suffix, "%06X", mix & 0xFFFFFF);
    std::string name = folder + ".pc1360kit-" + suffix;
    HANDLE handle = CreateFileW(win32::Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      ThrowIoError(static_cast<int>(GetLastError()), where);
    }
    temporary_ = name;
    HostFile file;
    file.handle_ = reinterpret_cast<intptr_t>(handle);
    file.regular_ = true;
    return file;
  }
  ThrowIoError(ERROR_FILE_EXISTS, where);
}

void ReplacingFile::KeepRights(HostFile&, const FileStatus&, SourceSite) {
  // The replacement itself keeps them: ReplaceFileW gives the new file the old one's ACL,
  // attributes and identity.
}

int ReplacingFile::RenameOverTarget() {
  std::wstring temporary = win32::Wide(temporary_), target = win32::Wide(real_path_);
  // The data reach the disk before the name does (a rename on one volume flushes nothing).
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  BOOL flushed = FlushFileBuffers(file);
  DWORD flush_error = GetLastError();
  CloseHandle(file);
  if (!flushed) return static_cast<int>(flush_error);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {  // nothing to replace: a new file
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
      return static_cast<int>(GetLastError());
    return 0;
  }
  if (!ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                    nullptr, nullptr))
    return static_cast<int>(GetLastError());
  // Where the host's ReplaceFileW does not carry the attributes over (wine), they are set.
  if (GetFileAttributesW(target.c_str()) != attributes)
    SetFileAttributesW(target.c_str(), attributes);
  return 0;
}

ReplacingFile::Move ReplacingFile::MoveTo(const std::string& name) {
  // Without MOVEFILE_REPLACE_EXISTING: never over a file that exists.
  if (MoveFileExW(win32::Wide(temporary_).c_str(), win32::Wide(name).c_str(),
                  MOVEFILE_WRITE_THROUGH))
    return Move::kDone;
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Move::kNameTaken
                                                                     : Move::kFailed;
}

int ReplacingFile::ChangedTargetError() {
  return ERROR_ACCESS_DENIED;
}

int ReplacingFile::CheckCanCreate(const std::string& target) {
  std::wstring name = win32::Wide(target);
  if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // It exists: the name is valid; the folder must take the temporary file.
    try {
      ReplacingFile probe;  // removes its temporary file as it goes
      probe.Begin(target, SourceSite::current());
      return 0;
    } catch (const RunError&) {
      return ERROR_ACCESS_DENIED;
    }
  }
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  CloseHandle(handle);
  return 0;
}

void ReplacingFile::Abandon() {
  if (temporary_.empty()) return;
  DeleteFileW(win32::Wide(temporary_).c_str());
  temporary_.clear();
}

}  // namespace pc
