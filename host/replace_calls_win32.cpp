#include <cstdio>

#include "host/replace_calls.hpp"
#include "host/win32_support.hpp"

namespace pc {
namespace {

int LastError() {
  return static_cast<int>(GetLastError());
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string RealPathOf(const std::string& name) {
  // The real file a symbolic link leads to, so that the link keeps leading to the result.
  HANDLE existing = CreateFileW(win32::Wide(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing == INVALID_HANDLE_VALUE) return name;
  std::string path = name;
  wchar_t real[32768];
  DWORD length = GetFinalPathNameByHandleW(existing, real, 32768, FILE_NAME_NORMALIZED);
  if (length > 0 && length < 32768) path = win32::Utf8(std::wstring_view(real, length));
  CloseHandle(existing);
  return path;
}

int CreateTemporaryBeside(const std::string& path, std::string* temporary, HostFile* file) {
  std::string folder = FolderOf(path);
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
      return LastError();
    }
    *temporary = name;
    file->AdoptNative(reinterpret_cast<intptr_t>(handle), /*regular=*/true);
    return 0;
  }
  return ERROR_FILE_EXISTS;
}

int KeepRightsOf(HostFile&, const FileStatus&, const std::string&) {
  // The replacement itself keeps them: ReplaceFileW gives the new file the old one's ACL,
  // attributes and identity.
  return 0;
}

int SyncAndReplace(const std::string& temporary_name, const std::string& target_name) {
  std::wstring temporary = win32::Wide(temporary_name), target = win32::Wide(target_name);
  // The data reach the disk before the name does (a rename on one volume flushes nothing).
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BOOL flushed = FlushFileBuffers(file);
  DWORD flush_error = GetLastError();
  CloseHandle(file);
  if (!flushed) return static_cast<int>(flush_error);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {  // nothing to replace: a new file
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return LastError();
    return 0;
  }
  if (!ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                    nullptr, nullptr))
    return LastError();
  // Where the host's ReplaceFileW does not carry the attributes over (wine), they are set.
  if (GetFileAttributesW(target.c_str()) != attributes)
    SetFileAttributesW(target.c_str(), attributes);
  return 0;
}

MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING: never over a file that exists.
  if (MoveFileExW(win32::Wide(from).c_str(), win32::Wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return MoveResult::kDone;
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveResult::kNameTaken
                                                                     : MoveResult::kFailed;
}

void RemoveQuietly(const std::string& name) {
  DeleteFileW(win32::Wide(name).c_str());
}

int ChangedFileError() {
  return ERROR_ACCESS_DENIED;
}

int CheckCanCreate(const std::string& target) {
  std::string path = RealPathOf(target);
  // The folder takes the temporary file...
  std::string temporary;
  HostFile probe;
  if (int error = CreateTemporaryBeside(path, &temporary, &probe)) return error;
  probe = HostFile();
  RemoveQuietly(temporary);
  // ...and the host takes the name (one that exists is a valid one).
  std::wstring name = win32::Wide(path);
  if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(handle);
  return 0;
}

}  // namespace pc
