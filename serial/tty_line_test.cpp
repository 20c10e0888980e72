/*
 * Runs the whole path from ComDriver through VirtualPc and TtyLine to a pseudo-terminal, whose
 * controller end plays the far device. Further tests cover a device path that does not open and
 * the choice of path from the environment.
 */
#include "serial/tty_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "serial/com_driver.hpp"
#include "serial/scripted_line.hpp"
#include "serial/virtual_pc.hpp"
#include "tests/pty_pair.hpp"

namespace pc::serial {
namespace {

using testing::PtyPair;

TEST(TtyLine, MovesBytesThroughAPseudoTerminalAndRestoresIt) {
  PtyPair pty;
  {
    // The inner scope matters: com1's destructor drains the output and restores the settings,
    // which the check after the scope relies on.
    TtyLine com1("COM1", pty.device_name);
    ManualClock clock;
    ScriptedLine com2(clock);
    VirtualPc pc(com1, com2);
    ComDriver driver(pc);
    driver.ComDriverInit();
    driver.ComOpen('1', 1200, 1, 8, 'N');
    // Without modem lines TtyLine reports CTS and DCD as on, so the wait for PortReady below can
    // end.
    EXPECT_FALSE(com1.HasModemLines());

    termios during{};
    ASSERT_EQ(::tcgetattr(pty.device, &during), 0);
    EXPECT_EQ(::cfgetospeed(&during), static_cast<speed_t>(B1200));
    EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(during.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);

    driver.ActivePort = 0;
    const std::string message = "10 PRINT \"HELLO\"\r\x1A";
    for (char c : message) {
      while (pc.ComLineStatus(0) != PortReady) pc.Halt();
      driver.ComSend(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(pty.Read(message.size()), message);

    // Bytes from the far side reach the receive ring.
    ASSERT_EQ(::write(pty.controller, "OK\r", 3), 3);
    // TtyLine reads the device at most about once a millisecond, so one look may find nothing. The
    // limit of 200 rounds makes lost bytes fail the test instead of hanging it.
    for (int i = 0; i < 200 && driver.PortState(0).RxCount < 3; ++i) {
      pc.Halt();
      pc.ComLineStatus(0);
    }
    EXPECT_EQ(driver.PortState(0).RxCount, 3);
    EXPECT_EQ(driver.PortState(0).RxRing[0], 'O');
  }
  EXPECT_TRUE(pty.DeviceSettingsAsBefore());
}

TEST(TtyLine, DeviceThatCannotBeOpenedIsAbsentHardware) {
  TtyLine com1("COM1", "/nonexistent/ttyS9");
  ManualClock clock;
  ScriptedLine com2(clock);
  VirtualPc pc(com1, com2);
  ComDriver driver(pc);
  driver.ComDriverInit();
  driver.ComOpen('1', 1200, 1, 8, 'N');
  // 0x3FD is COM1's line status register; with no device behind it, it reads as all ones.
  EXPECT_EQ(pc.PortIn(0x3FD), 0xFF);
  EXPECT_EQ(pc.ComLineStatus(0), 0xFFFF);
}

// Changes the process environment and leaves both variables unset for whatever runs later in this
// process.
TEST(TtyLine, PortMappingFromTheEnvironment) {
  ::unsetenv("COM2");
  EXPECT_EQ(DevicePathFor(1), "/dev/ttyS1");
  ::setenv("COM1", "/dev/ttyUSB0", 1);
  EXPECT_EQ(DevicePathFor(0), "/dev/ttyUSB0");
  ::unsetenv("COM1");
  EXPECT_EQ(DevicePathFor(0), "/dev/ttyS0");
}

}  // namespace
}  // namespace pc::serial
