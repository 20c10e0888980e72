#include "host/host_errors.hpp"

namespace pc {

int RunErrorCodeFor(int host_error) {
  for (const HostErrorMapping& mapping : HostErrorTable())
    if (mapping.host_error == host_error) return mapping.code;
  return 162;  // a disk fault of any other kind
}

void ThrowIoError(int host_error, SourceSite where) {
  ThrowRunError(RunErrorCodeFor(host_error), where);
}

}  // namespace pc
