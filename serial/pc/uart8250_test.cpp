#include "serial/pc/uart8250.hpp"
#include "doubles/manual_clock.hpp"

#include <gtest/gtest.h>

#include "doubles/scripted_line.hpp"

namespace pc::serial {
namespace {

using namespace uart;

struct UartBench {
  ManualClock clock;
  ScriptedLine line{clock};
  int requests = 0;
  Uart8250 uart{line, [this] { ++requests; }};
};

TEST(Uart8250, LoopbackWriteRaisesTheHoldingRegisterInterruptAgain) {
  UartBench bench;
  bench.uart.Write(kMcr, kMcrLoop | kMcrOut2);
  bench.uart.Write(kIer, kIerThre);
  EXPECT_EQ(bench.uart.Read(kIir), kIirThre);  // the empty register, seen and cleared
  EXPECT_EQ(bench.uart.Read(kIir), kIirNone);
  for (uint8_t byte : {uint8_t{0x41}, uint8_t{0x42}}) {
    bench.uart.Write(kThr, byte);
    // The byte went straight to the receive side; the holding register is empty again.
    EXPECT_EQ(bench.uart.Read(kIir), kIirThre);
    EXPECT_EQ(bench.uart.Read(kRbr), byte);
  }
  EXPECT_TRUE(bench.line.SentBytes().empty());
}

TEST(Uart8250, ChangesTheDriverCountedLatchDeltaBitsEvenWhenTheLineIsBack) {
  UartBench bench;
  bench.uart.Read(kMsr);  // attaches; the lines as they stand are no change
  EXPECT_EQ(bench.uart.Read(kMsr) & 0x0F, 0);
  // CTS and DCD went off and on again between two looks: the samples show no change.
  bench.line.InjectEvents({.cts_changed = true, .ri_trailing_edge = true, .dcd_changed = true});
  bench.uart.Poll();
  uint8_t msr = bench.uart.Read(kMsr);
  EXPECT_EQ(msr & 0x0F, kMsrDcts | kMsrTeri | kMsrDdcd);
  EXPECT_EQ(msr & 0xF0, kMsrCts | kMsrDcd);
  EXPECT_EQ(bench.uart.Read(kMsr) & 0x0F, 0);  // cleared by the read
  // Line errors the driver counted show in LSR.
  bench.line.InjectEvents({.overrun = true, .framing = true});
  bench.uart.Poll();
  EXPECT_EQ(bench.uart.Read(kLsr) & (kLsrOe | kLsrPe | kLsrFe), kLsrOe | kLsrFe);
}

TEST(Uart8250, DeviceThatStopsWorkingIsAbsentHardware) {
  UartBench bench;
  EXPECT_EQ(bench.uart.Read(kLsr), kLsrThre | kLsrTemt);
  bench.line.StopWorking();
  EXPECT_EQ(bench.uart.Read(kLsr), 0xFF);
  EXPECT_EQ(bench.uart.Read(kMsr), 0xFF);
  bench.uart.Write(kThr, 'x');
  EXPECT_TRUE(bench.line.SentBytes().empty());
}

}  // namespace
}  // namespace pc::serial
