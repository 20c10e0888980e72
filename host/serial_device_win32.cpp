#include <cctype>

#include "host/serial_device.hpp"
#include "host/win32_support.hpp"

namespace pc::serial {

struct SerialDevice::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool modem_lines = true;
  DCB original{};
  COMMTIMEOUTS original_timeouts{};
  DeviceCounts counts;  // the line errors ClearCommError reported, added up
};

namespace {

// "COM7" means the device \\.\COM7 (needed from COM10 on, harmless below).
std::wstring DeviceName(const std::string& path) {
  bool bare_port = path.size() > 3 && (path[0] == 'C' || path[0] == 'c') &&
                   (path[1] == 'O' || path[1] == 'o') && (path[2] == 'M' || path[2] == 'm');
  for (size_t i = 3; bare_port && i < path.size(); ++i)
    bare_port = std::isdigit(static_cast<unsigned char>(path[i])) != 0;
  return win32::Wide(bare_port ? "\\\\.\\" + path : path);
}

int LastError() {
  return static_cast<int>(GetLastError());
}

}  // namespace

SerialDevice::SerialDevice() : state_(std::make_unique<State>()) {}

SerialDevice::~SerialDevice() {
  Close();
}

int SerialDevice::Open(const std::string& path) {
  State& s = *state_;
  HANDLE handle = CreateFileW(DeviceName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  s.original.DCBlength = sizeof s.original;
  if (!GetCommState(handle, &s.original) || !GetCommTimeouts(handle, &s.original_timeouts)) {
    int error = LastError();
    CloseHandle(handle);
    return error;
  }
  s.handle = handle;
  DWORD modem = 0;
  s.modem_lines = GetCommModemStatus(handle, &modem) != FALSE;
  // Raw: binary, no flow control of the device's own, DTR and RTS as the program sets them.
  DCB raw = s.original;
  raw.fBinary = TRUE;
  raw.fOutxCtsFlow = FALSE;
  raw.fOutxDsrFlow = FALSE;
  raw.fDsrSensitivity = FALSE;
  raw.fOutX = FALSE;
  raw.fInX = FALSE;
  raw.fErrorChar = FALSE;
  raw.fNull = FALSE;
  raw.fAbortOnError = FALSE;
  raw.fDtrControl = DTR_CONTROL_ENABLE;
  raw.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(handle, &raw)) return LastError();
  // Reads give what has arrived at once; a write that finds no room gives up after 1 ms.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = 1;
  if (!SetCommTimeouts(handle, &timeouts)) {
    int error = LastError();
    SetCommState(handle, &s.original);  // a failed open leaves the port as it was
    return error;
  }
  return 0;
}

bool SerialDevice::IsOpen() const {
  return state_->handle != INVALID_HANDLE_VALUE;
}
bool SerialDevice::HasModemLines() const {
  return state_->modem_lines;
}

int SerialDevice::SetFormat(const DeviceFormat& format) {
  State& s = *state_;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(s.handle, &dcb)) return LastError();
  dcb.BaudRate = static_cast<DWORD>(format.baud);
  dcb.ByteSize = static_cast<BYTE>(format.data_bits);
  dcb.Parity = !format.parity ? NOPARITY : format.even_parity ? EVENPARITY : ODDPARITY;
  dcb.fParity = format.parity;
  dcb.StopBits = format.two_stop_bits ? TWOSTOPBITS : ONESTOPBIT;
  if (!SetCommState(s.handle, &dcb)) return LastError();
  if (s.modem_lines && !EscapeCommFunction(s.handle, format.line_break ? SETBREAK : CLRBREAK))
    return LastError();
  return 0;
}

int SerialDevice::SetModemControl(bool dtr, bool rts) {
  State& s = *state_;
  if (!s.modem_lines) return 0;
  if (!EscapeCommFunction(s.handle, dtr ? SETDTR : CLRDTR)) return LastError();
  if (!EscapeCommFunction(s.handle, rts ? SETRTS : CLRRTS)) return LastError();
  return 0;
}

int SerialDevice::GetModemLines(DeviceLines* lines) {
  DWORD status = 0;
  if (!GetCommModemStatus(state_->handle, &status)) return LastError();
  *lines = {.cts = (status & MS_CTS_ON) != 0,
            .dsr = (status & MS_DSR_ON) != 0,
            .ri = (status & MS_RING_ON) != 0,
            .dcd = (status & MS_RLSD_ON) != 0};
  return 0;
}

long SerialDevice::WriteByte(uint8_t byte) {
  DWORD put = 0;
  if (!WriteFile(state_->handle, &byte, 1, &put, nullptr)) return -LastError();
  return put == 1 ? 1 : 0;
}

long SerialDevice::QueuedOutput() {
  State& s = *state_;
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(s.handle, &errors, &status)) return -LastError();
  // The errors are cleared by the asking: they are added up for ReadCounts.
  if (errors & (CE_OVERRUN | CE_RXOVER)) ++s.counts.overrun;
  if (errors & CE_RXPARITY) ++s.counts.parity;
  if (errors & CE_FRAME) ++s.counts.framing;
  if (errors & CE_BREAK) ++s.counts.line_break;
  return static_cast<long>(status.cbOutQue);
}

long SerialDevice::Read(uint8_t* bytes, size_t size) {
  DWORD got = 0;
  if (!ReadFile(state_->handle, bytes, static_cast<DWORD>(size), &got, nullptr))
    return -LastError();
  return static_cast<long>(got);
}

int SerialDevice::ReadCounts(DeviceCounts* counts) {
  if (long queued = QueuedOutput(); queued < 0) return static_cast<int>(-queued);
  *counts = state_->counts;  // modem line changes are not counted on Windows
  return 0;
}

SerialDevice::Wake SerialDevice::Wait(bool, std::chrono::microseconds longest) {
  // The device is opened for plain (not overlapped) calls, which cannot be waited on: the
  // rest is a sleep that a stop ends.
  win32::WaitFor(nullptr, 0, longest.count());
  return Wake::kTimeOver;
}

void SerialDevice::DropQueuedOutput() {
  PurgeComm(state_->handle, PURGE_TXABORT | PURGE_TXCLEAR);
}

int SerialDevice::Restore() {
  State& s = *state_;
  if (!SetCommState(s.handle, &s.original)) return LastError();
  if (!SetCommTimeouts(s.handle, &s.original_timeouts)) return LastError();
  return 0;
}

void SerialDevice::Close() {
  if (state_->handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(state_->handle);
  state_->handle = INVALID_HANDLE_VALUE;
}

bool SerialDevice::IsGone(int error) const {
  switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_NOT_READY:  // wine, for a port whose device went away
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_INVALID_HANDLE:
    case ERROR_IO_DEVICE:
      return true;
    case ERROR_ACCESS_DENIED:  // a USB adapter pulled out, once the port was open and working
      return IsOpen();
    default:
      return false;
  }
}

bool SerialDevice::IsBusy(int error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;  // opens are exclusive
}

int SerialDevice::HangupError() {
  return ERROR_DEVICE_NOT_CONNECTED;
}

std::string SerialDevice::ErrorText(int error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length > 0 ? win32::Utf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

std::string SerialDevice::PathFromEnvironment(std::string value) {
  // cmd's "set COM1=COM5 && varnel" keeps the blank before "&&"; no device name ends in one.
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  return value;
}

std::string SerialDevice::DefaultPath(int port_index) {
  return port_index == 0 ? "\\\\.\\COM1" : "\\\\.\\COM2";
}

void SleepIgnoringStops(std::chrono::microseconds duration) {
  Sleep(static_cast<DWORD>((duration.count() + 999) / 1000));
}

}  // namespace pc::serial
