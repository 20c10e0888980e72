#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/replacing_rights.hpp"

namespace pc {
namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";

// The value of one attribute of the file at path; false when it has none or cannot be read.
bool ValueOf(const std::string& path, const char* name, std::vector<char>* value, int* error) {
  for (;;) {
    ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) {
      *error = errno == ENODATA || errno == ENOTSUP ? 0 : errno;
      return false;
    }
    value->resize(static_cast<size_t>(size));
    ssize_t got = ::getxattr(path.c_str(), name, value->data(), value->size());
    if (got >= 0) {
      value->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) {  // it grew meanwhile: ask again
      *error = errno;
      return false;
    }
  }
}

}  // namespace

int DropInheritedRights(const std::string& from_path, int to_fd) {
  if (::getxattr(from_path.c_str(), kAccessAcl.data(), nullptr, 0) >= 0) return 0;  // it has one
  if (errno != ENODATA && errno != ENOTSUP) return errno;
  if (::fremovexattr(to_fd, kAccessAcl.data()) == 0) return 0;
  return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
}

int CopyExtendedRights(const std::string& from_path, int to_fd) {
  std::vector<char> names;
  for (;;) {
    ssize_t size = ::listxattr(from_path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    names.resize(static_cast<size_t>(size));
    ssize_t got = ::listxattr(from_path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return errno;
  }
  std::vector<char> value;
  for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    std::string_view view = name;
    // user.* attributes and the access ACL are the file's own; security.* and trusted.* are
    // the system's to give.
    if (!view.starts_with("user.") && view != kAccessAcl) continue;
    int error = 0;
    if (!ValueOf(from_path, name, &value, &error)) {
      if (error) return error;
      continue;  // removed meanwhile
    }
    if (::fsetxattr(to_fd, name, value.data(), value.size(), 0) != 0) return errno;
  }
  return 0;
}

}  // namespace pc
