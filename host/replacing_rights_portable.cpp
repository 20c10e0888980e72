#include "host/replacing_rights.hpp"

namespace pc {

// POSIX hosts other than Linux: owner, group and mode are kept; extended attributes and ACLs
// have no portable calls and are left to the system.
int CopyExtendedRights(const std::string&, int) {
  return 0;
}

int DropInheritedRights(const std::string&, int) {
  return 0;
}

}  // namespace pc
