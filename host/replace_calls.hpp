#pragma once
// The host's calls behind a file that replaces another (ReplacingFile keeps the policy): one
// implementation per host (replace_calls_posix.cpp, replace_calls_win32.cpp). None of them
// waits for long; each returns 0 or the host's error unless it says otherwise.
#include <string>

#include "host/host_file.hpp"

namespace pc {

// What the name leads to, into *path: the real file, or where a chain of symbolic links that
// leads to nothing yet points (a shell's ">" creates the file there); the name itself
// otherwise. Links are followed as far as the host follows them: a chain longer than that (a
// link to itself) is the host's error for it. Changes nothing.
int RealPathOf(const std::string& name, std::string* path);

// Creates a file with a short, unique name in the folder of path (so that it is valid however
// long path's own name is), with the rights of a file made anew, and opens it into file.
int CreateTemporaryBeside(const std::string& path, std::string* temporary, HostFile* file);

// Gives the open file the rights of original, the file at original_path: owner, group and
// permission bits, and where the host has them its extended rights (an ACL that the file got
// from its folder is dropped when original has none). A right that cannot be kept is an
// error: the file must not replace the other then.
int KeepRightsOf(HostFile& file, const FileStatus& original, const std::string& original_path);

// Syncs the closed file temporary, puts it in the place of target, a file that exists
// (keeping what the host keeps of a replaced file), and syncs the folder.
int SyncAndReplace(const std::string& temporary, const std::string& target);

// Syncs the closed file temporary and gives it the name target, never over a file that exists
// (a file that took the name meanwhile stays: IsNameTaken of the result), and syncs the folder.
int SyncAndPlaceNew(const std::string& temporary, const std::string& target);

// Gives the file from the name to; never over a file that exists (IsNameTaken of the result).
// Works where the host has no such rename and where hard links are refused (FAT, many network
// file systems).
int MoveWithoutReplacing(const std::string& from, const std::string& to);

// Whether a host error of the calls above means that the name was taken by another file.
bool IsNameTaken(int host_error);

// The path as the user writes it, for a message: on Windows without the prefix that the
// host's calls put before a full path (RealPathOf's result may have it); as it is elsewhere.
std::string ShownPathOf(const std::string& path);

// Removes the file of that name; a failure is not reported (nothing is left to do).
void RemoveQuietly(const std::string& name);

// The host's reason for a target that changed since it was looked at (access denied).
int ChangedFileError();

// Whether a new file of this name can be made, without ever making one of that name (another
// program may save there meanwhile): the folder takes a new file (the temporary file's kind)
// and the name is within the host's rules and limits. What else a name meets shows when the
// file takes it. Leaves nothing behind.
int CheckCanCreate(const std::string& target);

}  // namespace pc
