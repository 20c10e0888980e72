// How varnel paces a transfer and how it waits, against the simulated pocket computer with
// real character timing (the wall clock, not a test clock):
//  1. a 20 KB file sent at 9600 and at 1200 baud, as a multiple of the line time
//     (bytes x 10 bits / baud);
//  2. ten seconds of waiting for a pocket computer that is never ready: processor time over
//     wall time, and how soon a key press ends the wait.
// The keyboard is a pseudo-terminal, so the real host console does the waiting.
// Usage: bench_serial_pacing [BYTES] [WAIT_SECONDS]
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/host_console.hpp"
#include "common/tool.hpp"
#include "doubles/pocket_computer.hpp"
#include "sender/varnel.hpp"
#include "serial/pc/virtual_pc.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void WriteText(const char* name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

struct Transfer {
  double seconds;
  double cpu_seconds;
  size_t received;
};

Transfer Send(pc::Console& console, pc::serial::PocketMode mode, int baud,
              const std::string& file) {
  WriteText("varnel.ini", "1\r\n" + std::to_string(baud) + "\r\n");
  pc::SteadyClock clock;
  auto sleep = [](pc::Duration step) { std::this_thread::sleep_for(step); };
  pc::serial::PocketComputer com1(clock, sleep, mode);
  pc::serial::PocketComputer com2(clock, sleep, mode);
  pc::serial::VirtualPc pc(com1, com2);
  pc::Tool tool{console, {file}};
  double cpu_before = CpuSeconds();
  auto start = Clock::now();
  pc::GuardedRun(console, [&] { return pc::varnel::RunVarnel(tool, pc); });
  auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {seconds, CpuSeconds() - cpu_before, com1.SentText().size()};
}

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20 * 1024;
  int wait_seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  auto work =
      std::filesystem::temp_directory_path() / ("pc1360kit-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::filesystem::current_path(work);

  // The keyboard: a pseudo-terminal, written to from the controlling side.
  int keyboard, terminal;
  if (openpty(&keyboard, &terminal, nullptr, nullptr, nullptr) != 0) return 1;
  dup2(terminal, STDIN_FILENO);
  int screen = dup(STDOUT_FILENO);
  if (!freopen("/dev/null", "w", stdout)) return 1;  // the program's screen is not wanted here
  auto report = [&](const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = write(screen, text.data(), text.size());
    (void)ignored;
  };

  std::string program;
  for (int line = 10; program.size() < bytes; line += 10)
    program += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
  program.resize(bytes);
  WriteText("PROG.BAS", program);

  {
    pc::HostConsole console;
    for (int baud : {9600, 1200}) {
      Transfer sent = Send(console, pc::serial::PocketMode::kLoadingProgram, baud, "PROG.BAS");
      double line_time = static_cast<double>(bytes) * 10.0 / baud;
      char text[200];
      std::snprintf(
          text, sizeof text,
          "send %zu bytes at %d baud: %.3f s, line time %.3f s, ratio %.4f x, cpu %.1f %%",
          sent.received, baud, sent.seconds, line_time, sent.seconds / line_time,
          100.0 * sent.cpu_seconds / sent.seconds);
      report(text);
    }

    Clock::time_point pressed;
    std::thread presser([&] {
      std::this_thread::sleep_for(std::chrono::seconds(wait_seconds));
      pressed = Clock::now();
      ssize_t ignored = write(keyboard, " ", 1);
      (void)ignored;
    });
    WriteText("ONE.BAS", "10 END\r\n");
    Transfer waited = Send(console, pc::serial::PocketMode::kNeverReady, 1200, "ONE.BAS");
    auto ended = Clock::now();
    presser.join();
    double latency_ms = std::chrono::duration<double, std::milli>(ended - pressed).count();
    char text[200];
    std::snprintf(text, sizeof text,
                  "wait %.1f s for a never-ready pocket computer: cpu %.3f s = %.2f %% of one "
                  "core; key noticed after %.1f ms",
                  waited.seconds, waited.cpu_seconds, 100.0 * waited.cpu_seconds / waited.seconds,
                  latency_ms);
    report(text);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}
