#include <algorithm>
#include <cstdio>
#include <string_view>

#include "host/replace_calls.hpp"
#include "host/win32_support.hpp"
#include "host/windows_names.hpp"

namespace pc {
namespace {

int LastError() {
  return static_cast<int>(GetLastError());
}

// The folder part of a path, with its separator: "Z:" for "Z:OUT.BAS", which lies in the
// current folder of drive Z:, not in the current folder.
std::string FolderOf(const std::string& path) {
  return path.substr(0, LastNamePartStart(path));
}

}  // namespace

int RealPathOf(const std::string& name, std::string* path) {
  // The real file a symbolic link leads to, so that the link keeps leading to the result.
  // Where the host cannot tell it, the name itself with "\" for "/": Windows takes "/" as a
  // separator, but not in every call for a name longer than 260 characters (ReplaceFileW
  // refuses it), and the name of the temporary file is made from this path.
  *path = name;
  std::replace(path->begin(), path->end(), '/', '\\');
  HANDLE existing = CreateFileW(win32::Wide(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    // A loop of links cannot be followed; anything else is found out by the file's own calls.
    return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? ERROR_CANT_RESOLVE_FILENAME : 0;
  }
  wchar_t real[32768];
  DWORD length = GetFinalPathNameByHandleW(existing, real, 32768, FILE_NAME_NORMALIZED);
  if (length > 0 && length < 32768) *path = win32::Utf8(std::wstring_view(real, length));
  CloseHandle(existing);
  return 0;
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

// The data reach the disk before the name does (a rename on one volume flushes nothing).
int Flush(const std::wstring& name) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BOOL flushed = FlushFileBuffers(file);
  DWORD flush_error = GetLastError();
  CloseHandle(file);
  return flushed ? 0 : static_cast<int>(flush_error);
}

int SyncAndReplace(const std::string& temporary_name, const std::string& target_name) {
  std::wstring temporary = win32::Wide(temporary_name), target = win32::Wide(target_name);
  if (int error = Flush(temporary)) return error;
  // A target that another program holds without delete sharing cannot be replaced: said
  // before ReplaceFileW is tried, which leaves an empty backup file behind under wine.
  HANDLE deletable =
      CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (deletable == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(deletable);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (!ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                    nullptr, nullptr))
    return LastError();
  // Where the host's ReplaceFileW does not carry the attributes over (wine), they are set.
  if (attributes != INVALID_FILE_ATTRIBUTES && GetFileAttributesW(target.c_str()) != attributes)
    SetFileAttributesW(target.c_str(), attributes);
  return 0;
}

int SyncAndPlaceNew(const std::string& temporary, const std::string& target) {
  if (int error = Flush(win32::Wide(temporary))) return error;
  return MoveWithoutReplacing(temporary, target);
}

int MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING: never over a file that exists.
  if (MoveFileExW(win32::Wide(from).c_str(), win32::Wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return 0;
  return LastError();
}

bool IsNameTaken(int host_error) {
  return host_error == ERROR_ALREADY_EXISTS || host_error == ERROR_FILE_EXISTS;
}

std::string ShownPathOf(const std::string& path) {
  return WithoutLongPathPrefix(path);
}

void RemoveQuietly(const std::string& name) {
  DeleteFileW(win32::Wide(name).c_str());
}

int ChangedFileError() {
  return ERROR_ACCESS_DENIED;
}

int CheckCanCreate(const std::string& target) {
  // A device would take the bytes (a printer, the console) or lose them (NUL).
  if (IsWindowsDeviceName(target)) return ERROR_ACCESS_DENIED;
  std::string path;
  if (int error = RealPathOf(target, &path)) return error;
  // The folder takes a new file: one of the temporary file's own names...
  std::string temporary;
  HostFile probe;
  if (int error = CreateTemporaryBeside(path, &temporary, &probe)) return error;
  probe = HostFile();
  RemoveQuietly(temporary);
  // ...and the name keeps Windows' rules: no character it refuses, at most 255 of them.
  std::wstring name = win32::Wide(path.substr(LastNamePartStart(path)));
  if (name.size() > 255) return ERROR_FILENAME_EXCED_RANGE;
  for (wchar_t c : name)
    if (c < 32 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos)
      return ERROR_INVALID_NAME;
  return 0;
}

}  // namespace pc
