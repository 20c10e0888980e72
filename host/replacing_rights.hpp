#pragma once
// The rights of a file beyond owner, group and mode, for a file that takes its place: one
// implementation per host family (replacing_rights_linux.cpp: user.* attributes and the
// access ACL; replacing_rights_portable.cpp: nothing beyond owner and mode).
#include <string>

namespace pc {

// Never blocks. Copies the extended rights of the file at from_path onto the open file to_fd,
// after its mode was set (a mode change rewrites an ACL's mask). 0, or the host's reason why
// a right could not be kept (then the file must not replace the other). A file system
// without extended attributes has none to copy: 0.
int CopyExtendedRights(const std::string& from_path, int to_fd);

// Never blocks. Before the open file to_fd gets the mode of the file at from_path: drops the
// access ACL that to_fd got from its folder's default ACL when the file at from_path has none,
// so that the new file gives nobody a right the old one did not. 0, or the host's reason.
int DropInheritedRights(const std::string& from_path, int to_fd);

}  // namespace pc
