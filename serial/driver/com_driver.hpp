#pragma once
// The COM driver: opens COM1 or COM2 with line parameters, takes over the port's receive
// interrupt into a fixed ring with RTS flow control, sends single bytes by polling, and gives
// the port back. The port is given back when the driver object goes away, so every way a
// program ends (normal end, run-time error stop, Ctrl-C, termination signal) restores it.
// Its names (ComOpen, ComSend, RxRingSize, ...) and its port table keep the original
// program's spelling and values, so that the driver reads side by side with the routines it
// stands for; the rest of the code names things its own way.
#include <array>
#include <cstdint>
#include <optional>

#include "serial/pc/pc_hardware.hpp"
#include "serial/pc/uart_registers.hpp"

namespace pc::serial {

inline constexpr int RxRingSize = 3000;
inline constexpr int RtsHoldOffLevel = 2900;
// ComTake raises RTS again once the handler has dropped it and the ring holds this many bytes
// or fewer.
inline constexpr int RtsResumeLevel = 1000;
inline constexpr int kPortCount = 2;

// Port table, by port index.
inline constexpr uint16_t kPortBase[kPortCount] = {0x3F8, 0x2F8};
inline constexpr uint8_t kPortVector[kPortCount] = {0x0C, 0x0B};
inline constexpr uint8_t kPortEnableMask[kPortCount] = {0xEF, 0xF7};
inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint16_t kPicMask = 0x21;
inline constexpr uint8_t kEndOfInterrupt = 0x20;

struct ComPortState {
  std::array<uint8_t, RxRingSize> RxRing{};  // positions 1 to 3000
  int16_t RxHead = 1;
  int16_t RxCount = 0;
  FarAddress SavedVector = 0;
};

struct ComSavedRegs {
  uint8_t Ier = 0, Lcr = 0, Mcr = 0, Dll = 0, Dlm = 0;
  uint8_t MaskBit = 0;  // the port's bit of the controller's mask register as it was
};

struct ComLineParams {
  int16_t Baud = 0;
  int16_t StopBits = 0;
  int16_t DataBits = 0;
  uint8_t ParityCode = 2;  // 0 odd, 1 even, 2 none
};

class ComDriver {
 public:
  explicit ComDriver(PcHardware& hardware);
  ~ComDriver();  // ComRestore
  ComDriver(const ComDriver&) = delete;
  ComDriver& operator=(const ComDriver&) = delete;

  void ComDriverInit();
  // port_character '1' or '2'; any other opens nothing and the port stays absent.
  void ComOpen(char port_character, int16_t speed, int16_t stop_bits, int16_t data_bits,
               char parity_letter);
  void ComSend(uint8_t byte);
  // The oldest byte stored in the port's ring, or none. The count changes only while the
  // port's interrupt is held off at the controller, so that the handler cannot run in the
  // middle; once the handler has dropped RTS and the ring is down to RtsResumeLevel bytes,
  // RTS goes on again.
  std::optional<uint8_t> ComTake(int port_index);
  void ComRestore();

  // The port index ComSend transmits on; set by the program before its first ComSend.
  uint8_t ActivePort = 0;

  static uint16_t ComPortBase(int port_index) { return kPortBase[port_index]; }
  // The parameter byte for the BIOS: speed code, parity, stop bit and word length.
  static uint8_t LineParameterByte(int16_t speed, int16_t data_bits, int16_t stop_bits,
                                   uint8_t parity_code);
  // The speed the port runs at for a speed asked for: itself where the BIOS has a code for
  // it, 9600 for every other.
  static int16_t SpeedUsed(int16_t speed) { return kSpeedOfCode[SpeedCode(speed)]; }

  const ComPortState& PortState(int port_index) const { return ports_[port_index]; }
  // Bytes the handler dropped at a full ring since the port was installed (never reset, so
  // that a receiver can count every byte of a file that was lost).
  int64_t Dropped(int port_index) const { return dropped_[port_index]; }
  const ComLineParams& LineParams(int port_index) const { return params_[port_index]; }

 private:
  // The BIOS speed codes 0 to 7 and their speeds; any other speed gets code 7 (9600).
  static constexpr int16_t kSpeedOfCode[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  static int SpeedCode(int16_t speed) {
    for (int code = 0; code < 7; ++code)
      if (kSpeedOfCode[code] == speed) return code;
    return 7;  // 9600, and every speed the table does not know
  }
  void ComInstall(int port_index);
  void ComSetLine(int port_index, int16_t speed, int16_t data_bits, int16_t stop_bits,
                  uint8_t parity_code);
  void ComRtsOff(int port_index);
  void ComReceiveHandler(int port_index);
  void SetBits(uint16_t address, uint8_t bits);
  void ClearBits(uint16_t address, uint8_t bits);

  PcHardware& hardware_;
  std::array<ComPortState, kPortCount> ports_{};
  std::array<ComSavedRegs, kPortCount> saved_{};
  std::array<ComLineParams, kPortCount> params_{};
  std::array<bool, kPortCount> installed_{};
  std::array<bool, kPortCount> rts_held_off_{};  // the handler dropped RTS; ComTake raises it
  std::array<int64_t, kPortCount> dropped_{};    // bytes dropped at a full ring
  std::array<FarAddress, kPortCount> handler_address_{};
};

}  // namespace pc::serial
