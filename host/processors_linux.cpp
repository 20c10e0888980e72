#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/processors.hpp"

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

// The quota of a cgroup folder in processors, or 0 for none: cgroup 2's cpu.max ("max 100000"
// or "QUOTA PERIOD"), cgroup 1's cpu.cfs_quota_us (-1 for none) over cpu.cfs_period_us.
double QuotaIn(const std::string& folder) {
  std::ifstream v2(folder + "/cpu.max");
  std::string quota;
  double period = 0;
  if (v2 >> quota >> period) {
    char* end = nullptr;
    double microseconds = std::strtod(quota.c_str(), &end);
    bool number = end != quota.c_str() && *end == '\0';  // "max" is none
    return number && microseconds > 0 && period > 0 ? microseconds / period : 0;
  }
  std::ifstream v1_quota(folder + "/cpu.cfs_quota_us"), v1_period(folder + "/cpu.cfs_period_us");
  double microseconds = 0;
  if (v1_quota >> microseconds && v1_period >> period && microseconds > 0 && period > 0)
    return microseconds / period;
  return 0;
}

// The smallest quota on the way from this process's cgroups up to the hierarchy's root, in
// processors; 0 for none.
double CgroupQuota() {
  std::ifstream groups("/proc/self/cgroup");
  double smallest = 0;
  // Lines "ID:CONTROLLERS:PATH": cgroup 2 has "0::PATH", cgroup 1 a line naming "cpu".
  for (std::string line; std::getline(groups, line);) {
    size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    std::string root;
    if (controllers.empty()) {
      root = "/sys/fs/cgroup";
    } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
      root = "/sys/fs/cgroup/" + controllers;
    } else {
      continue;
    }
    for (;;) {
      double quota = QuotaIn(root + path);
      if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
      if (path.empty() || path == "/") break;
      path = path.substr(0, path.rfind('/'));
    }
  }
  return smallest;
}

}  // namespace

unsigned UsableProcessors() {
  unsigned count = AffinityCount();
  if (count == 0) count = std::thread::hardware_concurrency();
  if (double quota = CgroupQuota(); quota > 0)
    count = std::min(count, static_cast<unsigned>(std::ceil(quota)));
  return std::max(count, 1u);
}

}  // namespace pc
