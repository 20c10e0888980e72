// What empfang costs the processor: waiting ten seconds for a pocket computer that sends
// nothing, and receiving at 9600 baud (a writer at the far end of a pseudo-terminal that
// stands in for COM1, 960 bytes a second). The target is at most 2 % of one core for both.
// Usage: bench_receive_cpu [SECONDS]
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/host_console.hpp"
#include "common/tool.hpp"
#include "doubles/manual_clock.hpp"
#include "doubles/scripted_line.hpp"
#include "receiver/empfang.hpp"
#include "serial/host/host_line.hpp"
#include "serial/pc/virtual_pc.hpp"

namespace {

// Measures the processor time of two runs of RunEmpfang, the first with a silent line and the
// second with data arriving. In each pass the main thread runs the receiver on a fresh virtual PC
// while a second thread plays the far end, and that thread's last write, a key press or a Ctrl-Z
// byte, is what ends the run. The settings file and the terminal on standard input have to be in
// place before the console and the receiver start.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  auto work =
      std::filesystem::temp_directory_path() / ("pc1360kit-receive-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::filesystem::current_path(work);
  // Port 1 at 9600 baud. The name is relative, so the change of directory has to come first.
  std::ofstream("varnel.ini", std::ios::binary) << "1\r\n9600\r\n";

  int keyboard, terminal, line, device;
  char device_name[128];
  if (openpty(&keyboard, &terminal, nullptr, nullptr, nullptr) != 0) return 1;
  if (openpty(&line, &device, device_name, nullptr, nullptr) != 0) return 1;
  dup2(terminal, STDIN_FILENO);
  // Duplicated before stdout is reopened on /dev/null, so that report still reaches the original
  // output.
  int screen = dup(STDOUT_FILENO);
  if (!freopen("/dev/null", "w", stdout)) return 1;
  if (!freopen("/dev/null", "w", stderr)) return 1;
  auto report = [&](const char* text) {
    ssize_t ignored = write(screen, text, std::strlen(text));
    (void)ignored;
  };

  pc::HostConsole console;
  for (bool sending : {false, true}) {
    pc::serial::HostLine com1("COM1", device_name);
    pc::ManualClock unused;
    pc::serial::ScriptedLine com2(unused);
    pc::serial::VirtualPc pc(com1, com2);
    pc::Tool tool{console, {sending ? "RECEIVED.BAS" : "NOTHING.BAS"}};
    std::thread far_end([&] {
      auto start = std::chrono::steady_clock::now();
      auto until = start + std::chrono::seconds(seconds);
      // Waking at fixed points from the start keeps a late wake-up from delaying the later ones:
      // 10 seconds give 1000 turns.
      for (auto next = start; next < until; next += std::chrono::milliseconds(10)) {
        std::this_thread::sleep_until(next);
        if (sending) {
          ssize_t ignored = write(line, "10 PRINT\"\r", 10);  // 10 bytes each 10 ms: 9600 baud
          (void)ignored;
        }
      }
      ssize_t ignored = sending ? write(line, "\x1A", 1) : write(keyboard, " ", 1);
      (void)ignored;
    });
    // RUSAGE_SELF counts all threads, so the far end's own wake-ups are in the figure too.
    double cpu_before = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    pc::GuardedRun(console, [&] { return pc::empfang::RunEmpfang(tool, pc); });
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = CpuSeconds() - cpu_before;
    // The thread uses this pass's variables by reference, and destroying it unjoined would
    // terminate the program.
    far_end.join();
    if (!sending) console.GetKey();  // the key that ended the wait stays waiting: taken here
    char text[200];
    std::error_code no_file;
    // The waiting pass names another file; with an error code a missing file does not throw, and 0
    // is printed.
    auto received = std::filesystem::file_size("RECEIVED.BAS", no_file);
    // For example, 0.05 s of processor time in 10 s prints as 0.50 %.
    std::snprintf(text, sizeof text,
                  "%s for %.1f s: cpu %.3f s = %.2f %% of one core (%ju bytes)\n",
                  sending ? "receive at 9600 baud" : "wait with nothing coming", wall, cpu,
                  100.0 * cpu / wall, no_file ? uintmax_t{0} : static_cast<uintmax_t>(received));
    report(text);
  }
  // Steps out of the work directory before it is deleted.
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}
