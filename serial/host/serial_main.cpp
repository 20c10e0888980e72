#include "serial/host/serial_main.hpp"

#include "serial/host/host_pc.hpp"

namespace pc::serial {

int SerialToolMain(int argc, char** argv, const ProgramInfo& info,
                   const std::function<int(Tool&, PcHardware&)>& main_flow) {
  return ToolMain(argc, argv, info, [&](Tool& tool) {
    HostPc host;  // the devices are given back when the main flow ends, however it ends
    return main_flow(tool, host.pc);
  });
}

}  // namespace pc::serial
