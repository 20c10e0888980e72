#include "serial/driver/com_driver.hpp"
#include "doubles/manual_clock.hpp"

#include <gtest/gtest.h>

#include "base/run_error.hpp"
#include "doubles/recording_hardware.hpp"
#include "doubles/scripted_line.hpp"
#include "serial/pc/virtual_pc.hpp"

namespace pc::serial {
namespace {

// A virtual PC with scripted lines on both ports, and a recording of every access.
struct Bench {
  ManualClock clock;
  ScriptedLine com1{clock};
  ScriptedLine com2{clock};
  VirtualPc pc{com1, com2};
  RecordingHardware hardware{pc};

  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(hardware.log);
    return log;
  }
};

TEST(ComDriver, ParameterBytes) {
  struct Case {
    int16_t speed, data_bits, stop_bits;
    uint8_t parity_code, byte;
  } cases[] = {
      {1200, 8, 1, 2, 0x83}, {9600, 7, 2, 1, 0xFE}, {75, 8, 1, 2, 0xE3},   {110, 8, 1, 0, 0x0B},
      {150, 8, 1, 2, 0x23},  {2400, 8, 1, 2, 0xA3}, {4800, 5, 3, 7, 0xC3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComDriver::LineParameterByte(c.speed, c.data_bits, c.stop_bits, c.parity_code),
              c.byte)
        << c.speed;
}

TEST(ComDriver, OpenCom1InstallsInExactOrder) {
  Bench bench;
  ComDriver driver(bench.hardware);
  driver.ComDriverInit();
  EXPECT_EQ(bench.TakeLog(), (std::vector<std::string>{"getvec 0C", "getvec 0B"}));
  driver.ComOpen('1', 1200, 1, 8, 'N');
  EXPECT_EQ(bench.TakeLog(), (std::vector<std::string>{
                                 "in 3F8=00",  "in 3FD=60",                     // clear
                                 "in 3F9=00",  "in 3FB=03",      "in 3FC=00",   // save
                                 "in 3FB=03",  "out 3FB 83",                    // DLAB on
                                 "in 3F8=0C",  "in 3F9=00",                     // divisor
                                 "in 3FB=83",  "out 3FB 03",                    // DLAB off
                                 "in 021=B8",                                   // mask bit
                                 "getvec 0C",  "setvec 0C",                     // vector
                                 "in 021=B8",  "out 021 A8",                    // unmask IRQ4
                                 "out 3FC 0F",                                  // DTR RTS OUT1 OUT2
                                 "in 3FB=03",  "out 3FB 03",                    // DLAB off again
                                 "out 3F9 01",                                  // receive irq
                                 "in 3F9=01",  "bios init 0 83", "out 3F9 01",  // line format
                             }));
  EXPECT_EQ(bench.pc.GetVector(0x0C) >> 16, 0x1360u);  // the driver's handler
  EXPECT_EQ(bench.pc.PortIn(0x21) & 0x10, 0);
  EXPECT_EQ(bench.pc.PortIn(0x3FC), 0x0F);
  EXPECT_EQ(bench.pc.PortIn(0x3F9), 0x01);
  EXPECT_EQ(bench.com1.Divisor(), 96);  // 1200 baud
  EXPECT_EQ(bench.com1.Format(), 0x03);
  EXPECT_TRUE(bench.com1.Dtr() && bench.com1.Rts());
  EXPECT_FALSE(bench.com2.Attached());
}

TEST(ComDriver, OpenCom2WithEvenParity) {
  Bench bench;
  ComDriver driver(bench.hardware);
  driver.ComDriverInit();
  driver.ComOpen('2', 9600, 2, 7, 'e');
  auto log = bench.TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "bios init 1 FE"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "setvec 0B"), log.end());
  EXPECT_EQ(bench.pc.PortIn(0x21) & 0x08, 0);
  EXPECT_EQ(bench.pc.PortIn(0x21) & 0x10, 0x10);
  EXPECT_EQ(bench.com2.Format(), 0x1E);  // 7 data bits, two stop bits, even parity
  EXPECT_FALSE(bench.com1.Attached());
}

TEST(ComDriver, ParityLetters) {
  const std::pair<char, uint8_t> cases[] = {{'N', 2}, {'n', 2}, {'E', 1},
                                            {'e', 1}, {'O', 0}, {'o', 0}};
  for (auto [letter, code] : cases) {
    Bench bench;
    ComDriver driver(bench.hardware);
    driver.ComDriverInit();
    driver.ComOpen('1', 1200, 1, 8, letter);
    EXPECT_EQ(driver.LineParams(0).ParityCode, code) << letter;
    // Any other letter leaves the port's parity as it was.
    driver.ComOpen('1', 1200, 1, 8, 'x');
    EXPECT_EQ(driver.LineParams(0).ParityCode, code) << letter;
  }
}

TEST(ComDriver, SendPollsAndWritesTheActivePort) {
  for (int port : {0, 1}) {
    Bench bench;
    ComDriver driver(bench.hardware);
    driver.ComDriverInit();
    driver.ComOpen(static_cast<char>('1' + port), 1200, 1, 8, 'N');
    bench.TakeLog();
    driver.ActivePort = static_cast<uint8_t>(port);
    driver.ComSend('A');
    const char* expected[2][2] = {{"in 3FD=60", "out 3F8 41"}, {"in 2FD=60", "out 2F8 41"}};
    EXPECT_EQ(bench.TakeLog(), (std::vector<std::string>{expected[port][0], expected[port][1]}));
    ScriptedLine& line = port == 0 ? bench.com1 : bench.com2;
    // A second byte waits for the holding register, resting instead of spinning.
    driver.ComSend('B');
    driver.ComSend('C');
    EXPECT_EQ(line.SentText(), "ABC");
    EXPECT_GE(line.SentBytes()[2].handed_over - line.SentBytes()[0].handed_over, line.CharTime());
  }
}

TEST(ComDriver, ReceiveRingThresholds) {
  Bench bench;
  ComDriver driver(bench.hardware);
  driver.ComDriverInit();
  driver.ComOpen('1', 1200, 1, 8, 'N');
  bench.com1.FeedReceived(std::string(2901, 'a'));
  bench.pc.ComLineStatus(0);  // any hardware call lets the interrupts in
  EXPECT_EQ(driver.PortState(0).RxCount, 2901);
  EXPECT_TRUE(bench.com1.Rts());
  bench.com1.FeedReceived("b");
  bench.pc.ComLineStatus(0);
  EXPECT_EQ(driver.PortState(0).RxCount, 2902);
  EXPECT_FALSE(bench.com1.Rts());
  EXPECT_EQ(bench.pc.PortIn(0x3FC), 0x0D);  // DTR, OUT1 and OUT2 stay on
  bench.com1.FeedReceived(std::string(98, 'c') + "d");
  bench.pc.ComLineStatus(0);
  const ComPortState& state = driver.PortState(0);
  EXPECT_EQ(state.RxCount, 3000);
  EXPECT_EQ(state.RxHead, 1);
  EXPECT_EQ(state.RxRing[2901], 'b');
  EXPECT_EQ(state.RxRing[2999], 'c');
  // The dropped byte was read all the same: nothing waits in the receiver.
  EXPECT_EQ(bench.pc.PortIn(0x3FD) & 0x01, 0);
}

TEST(ComDriver, TakeGivesTheOldestByteAndRaisesRtsWhenTheRingHasRoomAgain) {
  Bench bench;
  ComDriver driver(bench.hardware);
  driver.ComDriverInit();
  driver.ComOpen('2', 9600, 1, 8, 'N');
  EXPECT_EQ(driver.ComTake(1), std::nullopt);
  EXPECT_EQ(driver.ComTake(0), std::nullopt);  // COM1 was never installed
  // 2950 bytes: RTS went off at the 2902nd; the ring's head wraps as bytes are taken and more
  // come.
  std::string first;
  for (int i = 0; i < 2950; ++i) first.push_back(static_cast<char>('a' + i % 26));
  bench.com2.FeedReceived(first);
  while (driver.PortState(1).RxCount < 2950) bench.hardware.ComLineStatus(1);
  EXPECT_FALSE(bench.com2.Rts());
  bench.TakeLog();
  EXPECT_EQ(driver.ComTake(1), uint8_t{'a'});
  // The count changes only while IRQ3 is held off at the controller.
  EXPECT_EQ(bench.TakeLog(), (std::vector<std::string>{"in 021=B0", "out 021 B8", "out 021 B0"}));
  std::string taken = "a";
  while (driver.PortState(1).RxCount > 1001) taken.push_back(static_cast<char>(*driver.ComTake(1)));
  EXPECT_FALSE(bench.com2.Rts());  // 1001 left: still off
  taken.push_back(static_cast<char>(*driver.ComTake(1)));
  EXPECT_TRUE(bench.com2.Rts());  // 1000: on again, with the driver's read-change-write of MCR
  EXPECT_EQ(bench.pc.PortIn(0x2FC), 0x0F);
  bench.com2.FeedReceived("XYZ");
  while (driver.PortState(1).RxCount < 1003) bench.hardware.ComLineStatus(1);
  while (std::optional<uint8_t> byte = driver.ComTake(1)) taken.push_back(static_cast<char>(*byte));
  EXPECT_EQ(taken, first + "XYZ");  // in order, across the ring's end
  EXPECT_EQ(driver.PortState(1).RxCount, 0);
}

TEST(ComDriver, HandlerAcknowledgesTheControllerFirst) {
  Bench bench;
  ComDriver driver(bench.hardware);
  driver.ComDriverInit();
  driver.ComOpen('1', 1200, 1, 8, 'N');
  bench.TakeLog();
  bench.com1.FeedReceived("x");
  bench.hardware.ComLineStatus(0);
  EXPECT_EQ(bench.TakeLog(),
            (std::vector<std::string>{"out 020 20", "sti", "in 3F8=78", "status 0=6090"}));
}

TEST(ComDriver, RestorePutsEverythingBackOnEveryPath) {
  Bench bench;
  uint8_t mask_before = bench.pc.PortIn(0x21);
  bench.pc.PortOut(0x3FB, 0x80);
  bench.pc.PortOut(0x3F8, 0x30);  // 2400 baud
  bench.pc.PortOut(0x3FB, 0x1B);
  bench.pc.PortOut(0x3FC, 0x01);
  bench.pc.PortOut(0x3F9, 0x00);
  try {
    ComDriver driver(bench.hardware);
    driver.ComDriverInit();
    driver.ComOpen('1', 1200, 1, 8, 'N');
    throw Break{};  // Ctrl-C in the middle of the run
  } catch (const Break&) {
  }
  EXPECT_EQ(bench.pc.GetVector(0x0C), VirtualPc::DefaultVector(0x0C));
  EXPECT_EQ(bench.pc.PortIn(0x21), mask_before);
  EXPECT_EQ(bench.pc.PortIn(0x3F9), 0x00);
  EXPECT_EQ(bench.pc.PortIn(0x3FB), 0x1B);
  EXPECT_EQ(bench.pc.PortIn(0x3FC), 0x01);
  bench.pc.PortOut(0x3FB, 0x9B);
  EXPECT_EQ(bench.pc.PortIn(0x3F8), 0x30);
  EXPECT_EQ(bench.pc.PortIn(0x3F9), 0x00);
  EXPECT_EQ(bench.com1.Divisor(), 0x30);
  EXPECT_FALSE(bench.com2.Attached());  // COM2 never touched
}

TEST(VirtualPc, LoopbackAndModemStatusDeltas) {
  ManualClock clock;
  ScriptedLine com1(clock), com2(clock);
  VirtualPc pc(com1, com2);
  pc.PortOut(0x3FC, 0x1B);                   // loopback with DTR, RTS and OUT2
  EXPECT_EQ(pc.PortIn(0x3FE) & 0xF0, 0xB0);  // DSR, CTS and DCD follow
  pc.PortOut(0x3F8, 'Z');
  EXPECT_EQ(pc.PortIn(0x3FD) & 0x01, 0x01);
  EXPECT_EQ(pc.PortIn(0x3F8), 'Z');
  EXPECT_TRUE(com1.SentText().empty());
  pc.PortOut(0x3FC, 0x00);
  com1.SetModemLines({.cts = false, .dsr = false, .ri = false, .dcd = true});
  uint16_t status = pc.ComLineStatus(0);
  EXPECT_EQ(status & 0x00FF, 0x80 | 0x02 | 0x01) << std::hex << status;  // DCD; DSR, CTS fell
  EXPECT_EQ(pc.ComLineStatus(0) & 0x0F, 0);                              // deltas clear on read
}

TEST(VirtualPc, AbsentHardwareReadsAllOnes) {
  ManualClock clock;
  ScriptedLine com1(clock, /*present=*/false), com2(clock);
  VirtualPc pc(com1, com2);
  EXPECT_EQ(pc.PortIn(0x3FD), 0xFF);
  EXPECT_EQ(pc.ComLineStatus(0), 0xFFFF);
  EXPECT_EQ(pc.ComLineStatus(4), 0xFFFF);  // no such port
}

}  // namespace
}  // namespace pc::serial
