#pragma once
// The host's calls behind a file that replaces another (ReplacingFile keeps the policy): one
// implementation per host (replace_calls_posix.cpp, replace_calls_win32.cpp). None of them
// waits for long; each returns 0 or the host's error unless it says otherwise.
#include <string>

#include "host/host_file.hpp"

namespace pc {

// What the name leads to: the real file, or where a chain of symbolic links that leads to
// nothing yet points (a shell's ">" creates the file there); the name itself otherwise.
// Changes nothing.
std::string RealPathOf(const std::string& name);

// Creates a file with a short, unique name in the folder of path (so that it is valid however
// long path's own name is), with the rights of a file made anew, and opens it into file.
int CreateTemporaryBeside(const std::string& path, std::string* temporary, HostFile* file);

// Gives the open file the rights of original, the file at original_path: owner, group and
// permission bits, and where the host has them its extended rights. A right that cannot be
// kept is an error: the file must not replace the other then.
int KeepRightsOf(HostFile& file, const FileStatus& original, const std::string& original_path);

// Syncs the closed file temporary, puts it in the place of target (keeping what the host
// keeps of a replaced file), and syncs the folder.
int SyncAndReplace(const std::string& temporary, const std::string& target);

enum class MoveResult { kDone, kNameTaken, kFailed };
// Gives the file from the name to; never over a file that exists.
MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to);

// Removes the file of that name; a failure is not reported (nothing is left to do).
void RemoveQuietly(const std::string& name);

// The host's reason for a target that changed since it was looked at (access denied).
int ChangedFileError();

// Whether a new file of this name can be made: the folder takes a new file and the host
// takes the name. Leaves nothing behind.
int CheckCanCreate(const std::string& target);

}  // namespace pc
