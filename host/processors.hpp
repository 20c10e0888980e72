#pragma once
// How many processors this process may run on: one implementation per host family
// (processors_linux.cpp: the affinity and a cgroup's quota; processors_win32.cpp: the
// process's affinity mask; processors_portable.cpp: the processors the host has).

namespace pc {

// Blocks only to read a few small system files. The processors the process may use now, at
// least 1: those its affinity allows (taskset), fewer where a quota of processor time holds
// it to less (a container's cgroup).
unsigned UsableProcessors();

}  // namespace pc
