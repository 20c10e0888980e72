// Which varnel settings lose no byte on which cable: a 20 KB program sent at 1200 and 9600
// baud to the simulated pocket computer (receive buffer of 10 bytes, ready line dropping at 6
// and rising at 2, 50 ms to store each line), on the simulated clock, through each model of
// cable and adapter, for the settings that fit it. Prints bytes lost and the transfer time as
// a multiple of the line time (bytes x 10 bits / baud).
// Usage: bench_pacing_matrix [BYTES]
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sender/varnel.hpp"
#include "tests/tool_run.hpp"

namespace {

struct Model {
  const char* name;
  pc::serial::PocketLink link;
};

void Write(const char* name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20 * 1024;
  auto work =
      std::filesystem::temp_directory_path() / ("pc1360kit-matrix-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::filesystem::current_path(work);
  std::string program;
  for (int line = 10; program.size() < bytes; line += 10)
    program += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
  program.resize(bytes);
  Write("PROG.BAS", program);

  pc::serial::PocketLink wired{.buffer_size = 10, .high_water = 6, .low_water = 2};
  pc::serial::PocketLink unwired = wired;
  unwired.ready_wired = false;
  pc::serial::PocketLink xon = wired;
  xon.xon_xoff = true;
  pc::serial::PocketLink late = wired;
  late.report_delay = std::chrono::milliseconds(16);
  const Model models[] = {{"ready line to CTS", wired},
                          {"no ready wire", unwired},
                          {"XON/XOFF", xon},
                          {"USB adapter, 16 ms late", late}};
  const char* settings[] = {
      "",
      "handshake=cts",
      "handshake=xon",
      "handshake=none",
      "handshake=none\nline_delay=60",
      "char_delay=4",
      "handshake=none\nchar_delay=4\nline_delay=60",
  };
  std::printf("%-24s %-5s %-40s %8s %8s\n", "cable", "baud", "settings", "lost", "time/line");
  for (const Model& model : models) {
    for (int baud : {1200, 9600}) {
      for (const char* setting : settings) {
        bool xon_setting = std::string(setting).find("xon") != std::string::npos;
        if (xon_setting != model.link.xon_xoff) continue;  // XON/XOFF only where it is spoken
        Write("varnel.ini", "1\n" + std::to_string(baud) + "\n" + setting + "\n");
        pc::testing::SerialRig rig(pc::serial::PocketMode::kLoadingProgram);
        rig.com1.SetLink(model.link);
        rig.com1.SetStoreTime(std::chrono::milliseconds(50));
        rig.Run(pc::varnel::RunVarnel, {"PROG.BAS"});
        double seconds = std::chrono::duration<double>(rig.clock.Now()).count();
        double line_time = static_cast<double>(bytes) * 10.0 / baud;
        std::string shown = *setting ? setting : "(the two lines only)";
        for (char& c : shown)
          if (c == '\n') c = ' ';
        std::printf("%-24s %-5d %-40s %8ld %8.3f\n", model.name, baud, shown.c_str(),
                    rig.com1.Lost(), seconds / line_time);
      }
    }
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}
