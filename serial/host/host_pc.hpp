#pragma once
// The virtual PC of a serial program on a host: COM1 and COM2 on the devices the environment
// names, opened only when first touched.
#include "serial/host/host_line.hpp"
#include "serial/pc/virtual_pc.hpp"

namespace pc::serial {

struct HostPc {
  const Clock& clock = HostSteadyClock();  // the one clock of the program
  HostLine com1{"COM1", DevicePathFor(0), clock};
  HostLine com2{"COM2", DevicePathFor(1), clock};
  VirtualPc pc{com1, com2, clock};
};

}  // namespace pc::serial
