#pragma once
// What Linux shows of the processor time a process may use: the quotas of its cgroups.
#include <string>

namespace pc {

// Blocks only to read a few small files. The smallest quota on the way from each cgroup that
// groups names (the text of /proc/self/cgroup: "0::PATH" for cgroup 2, "ID:CONTROLLERS:PATH"
// with "cpu" among the controllers for cgroup 1) up to the root of its hierarchy (the folder
// hierarchy, /sys/fs/cgroup on a host), in processors; 0 for none, also for lines it cannot
// read.
double CgroupQuotaOf(const std::string& groups, const std::string& hierarchy);

}  // namespace pc
