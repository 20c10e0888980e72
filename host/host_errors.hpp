#pragma once
// The host's errors (errno on POSIX, GetLastError on Windows) and the run-time errors they
// mean: one table per host, in its host_file file.
#include <span>

#include "base/run_error.hpp"
#include "base/source_site.hpp"

namespace pc {

struct HostErrorMapping {
  int host_error;
  int code;
};
// The host's table; anything it does not list is error 162.
std::span<const HostErrorMapping> HostErrorTable();

// Never blocks, changes nothing. The run-time error code a host error means.
int RunErrorCodeFor(int host_error);

// Stops the run with the run-time error the host error means.
[[noreturn]] void ThrowIoError(int host_error, SourceSite where);

}  // namespace pc
