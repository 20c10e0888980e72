#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/processors.hpp"
#include "host/processors_linux.hpp"

namespace pc {
namespace {

// The processors the affinity of this process allows, or 0 where it cannot be read.
unsigned AffinityCount() {
  for (int size = 1024; size <= 65536; size *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<size_t>(size));
    if (!set) return 0;
    const size_t bytes = CPU_ALLOC_SIZE(static_cast<size_t>(size));
    const bool read = ::sched_getaffinity(0, bytes, set) == 0;
    const int count = read ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<unsigned>(count);
  }
  return 0;
}

// The text of a small file of /proc or /sys (its first 64 KiB), or "" where it cannot be read.
// Read through C's streams: the C++ ones would bring their locales into every program.
std::string SmallFileText(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "re")) {
    char buffer[4096];
    size_t got = 0;
    while (text.size() < 65536 && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

// The number a text starts with (after blanks), or 0 when it starts with none.
double LeadingNumber(const std::string& text, size_t* used = nullptr) {
  char* end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  if (used) *used = static_cast<size_t>(end - text.c_str());
  return number;
}

// The quota of a cgroup folder in processors, or 0 for none: cgroup 2's cpu.max ("max 100000"
// or "QUOTA PERIOD"), cgroup 1's cpu.cfs_quota_us (-1 for none) over cpu.cfs_period_us.
double QuotaIn(const std::string& folder) {
  if (std::string v2 = SmallFileText(folder + "/cpu.max"); !v2.empty()) {
    size_t used = 0;
    double microseconds = LeadingNumber(v2, &used);  // "max" reads as none
    double period = used > 0 ? LeadingNumber(v2.substr(used)) : 0;
    return microseconds > 0 && period > 0 ? microseconds / period : 0;
  }
  double microseconds = LeadingNumber(SmallFileText(folder + "/cpu.cfs_quota_us"));
  double period = LeadingNumber(SmallFileText(folder + "/cpu.cfs_period_us"));
  return microseconds > 0 && period > 0 ? microseconds / period : 0;
}

}  // namespace

double CgroupQuotaOf(const std::string& groups, const std::string& hierarchy) {
  double smallest = 0;
  // Lines "ID:CONTROLLERS:PATH": cgroup 2 has "0::PATH", cgroup 1 a line naming "cpu".
  for (size_t start = 0, end = 0; start < groups.size(); start = end + 1) {
    end = groups.find('\n', start);
    if (end == std::string::npos) end = groups.size();
    const std::string line = groups.substr(start, end - start);
    size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    // A path is the cgroup's place below the root: one written without its leading "/" too.
    std::string path = line.substr(second + 1);
    if (!path.empty() && path[0] != '/') path.insert(0, 1, '/');
    std::string root;
    if (controllers.empty()) {
      root = hierarchy;
    } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
      root = hierarchy + "/" + controllers;
    } else {
      continue;
    }
    for (;;) {
      double quota = QuotaIn(root + path);
      if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
      // Up one folder; a path without any "/" has none above it.
      const size_t slash = path.rfind('/');
      if (path.empty() || path == "/" || slash == std::string::npos) break;
      path.resize(slash);
    }
  }
  return smallest;
}

unsigned UsableProcessors() {
  unsigned count = AffinityCount();
  if (count == 0) count = std::thread::hardware_concurrency();
  if (double quota = CgroupQuotaOf(SmallFileText("/proc/self/cgroup"), "/sys/fs/cgroup"); quota > 0)
    count = std::min(count, static_cast<unsigned>(std::ceil(quota)));
  return std::max(count, 1u);
}

}  // namespace pc
