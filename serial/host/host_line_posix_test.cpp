#include "doubles/manual_clock.hpp"
#include "serial/host/host_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <tuple>

#include "doubles/scripted_line.hpp"
#include "serial/driver/com_driver.hpp"
#include "serial/pc/virtual_pc.hpp"
#include "tests/pty_pair.hpp"

namespace pc::serial {
namespace {

using testing::PtyPair;

// COM1 on a host device (COM2 a scripted line nobody touches), opened by the driver at 8N1.
struct HostCom1 {
  HostCom1(const std::string& device, int16_t speed) : com1("COM1", device) {
    driver.ComDriverInit();
    driver.ComOpen('1', speed, 1, 8, 'N');
  }
  auto Parts() { return std::tie(com1, pc, driver); }

  HostLine com1;
  ManualClock clock;
  ScriptedLine com2{clock};
  VirtualPc pc{com1, com2};
  ComDriver driver{pc};
};

TEST(HostLine, MovesBytesThroughAPseudoTerminalAndRestoresIt) {
  PtyPair pty;
  {
    HostCom1 rig(pty.device_name, 1200);
    auto [com1, pc, driver] = rig.Parts();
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
      while (pc.ComLineStatus(0) != PortReady) pc.WaitForInterrupt();
      driver.ComSend(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(pty.Read(message.size()), message);

    // Bytes from the far side reach the receive ring.
    ASSERT_EQ(::write(pty.controller, "OK\r", 3), 3);
    for (int i = 0; i < 200 && driver.PortState(0).RxCount < 3; ++i) {
      pc.WaitForInterrupt();
      pc.ComLineStatus(0);
    }
    EXPECT_EQ(driver.PortState(0).RxCount, 3);
    EXPECT_EQ(driver.PortState(0).RxRing[0], 'O');
  }
  EXPECT_TRUE(pty.DeviceSettingsAsBefore());
}

extern "C" void IgnoreAlarm(int) {}

TEST(HostLine, FullDeviceQueueNeverBlocksAndIsGivenBackUnderSignals) {
  PtyPair pty;  // nobody reads the far end: the device's queue fills up
  {
    HostCom1 rig(pty.device_name, 9600);
    auto [com1, pc, driver] = rig.Parts();
    driver.ActivePort = 0;
    // Bytes go until the transmitter shows that it can take no more; no call waits.
    int sent = 0;
    while (sent < 1000000 && (pc.ComLineStatus(0) & 0x2000)) {
      driver.ComSend('x');
      ++sent;
    }
    EXPECT_LT(sent, 1000000);
    EXPECT_NE(pc.ComLineStatus(0), PortReady);
    // Signals keep coming while the device is given back (a second Ctrl-C, say): the drain
    // that cannot finish is cut short and the settings are put back all the same.
    struct sigaction action {};
    action.sa_handler = IgnoreAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    itimerval every_millisecond{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_millisecond, nullptr);
  }
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  EXPECT_TRUE(pty.DeviceSettingsAsBefore());
}

TEST(HostLine, FarEndClosedIsSaidOnceAndTheLineIsAbsentFromThen) {
  PtyPair pty;
  HostCom1 rig(pty.device_name, 9600);
  auto [com1, pc, driver] = rig.Parts();
  EXPECT_EQ(pc.ComLineStatus(0), PortReady);
  ::close(pty.controller);
  pty.controller = -1;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 10 && com1.Working(); ++i) {
    pc.WaitForInterrupt();
    pc.ComLineStatus(0);
  }
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(com1.Working());
  EXPECT_TRUE(pc.LinkLost());
  EXPECT_FALSE(pc.NeverOpened(0));  // it did open: a device that stopped working is another case
  EXPECT_EQ(pc.ComLineStatus(0), 0xFFFF);
  EXPECT_EQ(said, "COM1: " + pty.device_name + " stopped working: Input/output error\n");
}

// One program per port: a device that another program holds is said once, and its settings
// are left as that program set them.
TEST(HostLine, ADeviceInUseByAnotherProgramIsNeverTouched) {
  PtyPair pty;
  HostCom1 first(pty.device_name, 9600);
  ASSERT_EQ(std::get<1>(first.Parts()).ComLineStatus(0), PortReady);
  termios held{};
  ASSERT_EQ(::tcgetattr(pty.device, &held), 0);
  ::testing::internal::CaptureStderr();
  {
    HostCom1 second(pty.device_name, 1200);
    auto [com1, pc, driver] = second.Parts();
    EXPECT_EQ(pc.ComLineStatus(0), 0xFFFF);
    EXPECT_EQ(pc.ComLineStatus(0), 0xFFFF);
  }
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "COM1: " + pty.device_name + " is in use by another program\n");
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.device, &after), 0);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&held));
  EXPECT_EQ(after.c_lflag, held.c_lflag);
}

// A device that cannot be opened reads as absent hardware, as one that stopped working does;
// only NeverOpened tells the two apart (COM2, never touched, is neither).
TEST(HostLine, DeviceThatCannotBeOpenedIsAbsentHardware) {
  HostCom1 rig("/nonexistent/ttyS9", 1200);
  auto [com1, pc, driver] = rig.Parts();
  EXPECT_EQ(pc.PortIn(0x3FD), 0xFF);
  EXPECT_EQ(pc.ComLineStatus(0), 0xFFFF);
  EXPECT_TRUE(pc.NeverOpened(0));
  EXPECT_FALSE(pc.NeverOpened(1));
  EXPECT_FALSE(pc.LinkLost());
}

TEST(HostLine, PortMappingFromTheEnvironment) {
  ::unsetenv("COM2");
  EXPECT_EQ(DevicePathFor(1), "/dev/ttyS1");
  ::setenv("COM1", "/dev/ttyUSB0", 1);
  EXPECT_EQ(DevicePathFor(0), "/dev/ttyUSB0");
  ::unsetenv("COM1");
  EXPECT_EQ(DevicePathFor(0), "/dev/ttyS0");
}

}  // namespace
}  // namespace pc::serial
