#pragma once
// A host serial device as thin calls, one implementation per host (serial_device_posix.cpp,
// serial_device_win32.cpp). HostLine keeps the policy over them: when to ask, character
// times, the byte that waits for room, errors as deltas, failures said once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc::serial {

// The modem-status lines as the device shows them.
struct DeviceLines {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
};

struct DeviceFormat {
  int baud = 9600;  // a standard speed
  int data_bits = 8;
  bool two_stop_bits = false;
  bool parity = false;
  bool even_parity = false;
  bool line_break = false;
};

// What the device's driver counted since it was opened: line errors and modem line changes.
struct DeviceCounts {
  long overrun = 0, parity = 0, framing = 0, line_break = 0;
  long cts = 0, dsr = 0, ring = 0, dcd = 0;
};

class SerialDevice {
 public:
  SerialDevice();
  ~SerialDevice();  // closes; Restore comes first where the settings are to be given back
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Never blocks. Opens and takes the device for exclusive use (another program that holds
  // it gives an error IsBusy knows, and its settings are not touched); keeps the settings for
  // Restore, and makes the device raw: no echo, no line editing, no flow control of its own.
  // 0 or the host's error (then nothing of the device was changed, but for a failed raw
  // setting, which Restore puts back).
  int Open(const std::string& path);
  // Never blocks, changes nothing.
  bool IsOpen() const;
  // Never blocks, changes nothing. False for a device without modem lines (a
  // pseudo-terminal); known once opened.
  bool HasModemLines() const;

  // Never block. Set the speed and format, the DTR and RTS outputs, or read the modem-status
  // lines (into *lines only on success). 0 or the host's error.
  int SetFormat(const DeviceFormat& format);
  int SetModemControl(bool dtr, bool rts);
  int GetModemLines(DeviceLines* lines);
  // Never blocks. Hands one byte to the device: 1 when it took it, 0 when it has no room, or
  // minus the host's error.
  long WriteByte(uint8_t byte);
  // Never blocks, changes nothing on POSIX (on Windows the line errors it sees are added to
  // the counts). Bytes the device's driver still holds to send, or minus the host's error.
  long QueuedOutput();
  // Never blocks. Takes what has arrived: the count (0 for nothing), or minus the host's
  // error (also for a device that hung up).
  long Read(uint8_t* bytes, size_t size);
  // Never blocks, changes nothing. What the driver counted since the device was opened: 0,
  // kNoCounts where it keeps no counts, or the host's error (counts is then left as it was).
  int ReadCounts(DeviceCounts* counts);
  static constexpr int kNoCounts = -1;

  enum class Wake { kTimeOver, kReady, kHungUp };
  // Blocks at most longest: until input arrives (or room to send, when asked for), the
  // device hangs up or the time has passed; a stop request ends it by unwinding the run
  // (Break or Terminated). On Windows a plain rest of that length.
  Wake Wait(bool for_room, std::chrono::microseconds longest);
  // Never blocks. Drops what the driver still holds to send.
  void DropQueuedOutput();
  // Never blocks. Puts back the settings the device had when it was opened. 0 or the host's
  // error.
  int Restore();
  // Never blocks. Gives the device up (its exclusive use too); nothing when it is not open.
  void Close();

  // Never block, change nothing. Whether an error of a call on the open device means that
  // it is gone (unplugged, closed at the far end; some errors mean that only on a device
  // that was open); whether an error of Open means that another program holds the device;
  // the error that stands for a hangup no call reported; the host's words for an error.
  bool IsGone(int error) const;
  static bool IsBusy(int error);
  static int HangupError();
  static std::string ErrorText(int error);
  // Never block, change nothing. The device an environment variable's value names, as the
  // host reads such a value; the host device of a port index when the environment names none.
  static std::string PathFromEnvironment(std::string value);
  static std::string DefaultPath(int port_index);

  struct State;  // the host's own

 private:
  std::unique_ptr<State> state_;
};

// Blocks for duration, without looking at stop requests: for the bounded waits of giving a
// device back, which run while the program unwinds.
void SleepIgnoringStops(std::chrono::microseconds duration);

}  // namespace pc::serial
