#include "sender/varnel.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "basic/charset.hpp"
#include "basic/checks.hpp"
#include "basic/pc1360.hpp"
#include "basic/remarks.hpp"
#include "cable/cable_start.hpp"
#include "common/capped_list.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/progress_dots.hpp"
#include "common/record_file.hpp"
#include "common/shown_text.hpp"
#include "common/text_file.hpp"
#include "host/processors.hpp"
#include "serial/driver/com_driver.hpp"
#include "serial/driver/readiness.hpp"

namespace pc::varnel {
namespace {

using serial::ComDriver;
using serial::PcHardware;

constexpr FileToolTexts kTexts{
    .banner = "varnel.exe ",
    .prompt = "Enter file: ",
    .banner_line_before_prompt = true,
    .empty_name_ends_run = false,
    .not_found_tail = " not found!",
};

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

// How the bytes go out: the handshake that lets each one go, and the pauses after it.
class Pacer {
 public:
  Pacer(Console& console, PcHardware& hardware, ComDriver& driver, int port_index,
        const Settings& settings)
      : console_(console),
        hardware_(hardware),
        driver_(driver),
        port_index_(port_index),
        handshake_(settings.handshake),
        char_delay_(std::chrono::milliseconds(settings.char_delay_ms)),
        line_delay_(std::chrono::milliseconds(settings.line_delay_ms)) {}

  // Waits until the byte may go, then sends it; also when a key ended the wait, unless the
  // transmitter could take none (a device whose queue stays full): then the byte in hand is
  // dropped and false ends the transfer, instead of a send that waits for room for ever.
  // False too when the device stopped working.
  bool Send(uint8_t byte) {
    uint16_t status = serial::WaitUntil(console_, hardware_, port_index_,
                                        [this](uint16_t s) { return MayGo(s); });
    if (!MayGo(status) && !(status & serial::kStatusHoldingEmpty)) return false;
    if (hardware_.LinkLost()) return false;
    driver_.ComSend(byte);
    sent_at_ = hardware_.Now();
    return true;
  }

  // The pauses after a byte, counted from the moment it was handed to the UART. False when a
  // key ended them (the key stays waiting).
  bool PauseAfter(uint8_t byte) {
    Duration pause = char_delay_ + (byte == kCr ? line_delay_ : Duration(0));
    return pause == Duration(0) || PauseUntil(sent_at_ + pause);
  }

  // The device stopped working: nothing sent from now on can arrive.
  bool LinkLost() { return hardware_.LinkLost(); }

 private:
  bool MayGo(uint16_t status) {
    if (handshake_ == Handshake::kStatus) return status == serial::PortReady;
    if (status & serial::kStatusNoHardware) return false;
    bool empty = (status & serial::kStatusTransmitterEmpty) == serial::kStatusTransmitterEmpty;
    switch (handshake_) {
      case Handshake::kCts:
        return empty && (status & serial::kStatusCts);
      case Handshake::kXon:
        TakeFlowControl();
        return empty && !paused_;
      default:
        return empty;
    }
  }

  // XOFF and XON from the pocket computer, as they came; other bytes are not for varnel.
  void TakeFlowControl() {
    while (std::optional<uint8_t> byte = driver_.ComTake(port_index_)) {
      if (*byte == kXoff) paused_ = true;
      if (*byte == kXon) paused_ = false;
    }
  }

  // False when a key ended the pause (the key stays waiting) or the device stopped working:
  // the port is served and its device looked at between rests, however long the pause.
  bool PauseUntil(Duration until) {
    for (;;) {
      Duration left = until - hardware_.Now();
      if (left <= Duration(0)) return true;
      if (console_.KeyWaiting()) return false;
      hardware_.ComLineStatus(port_index_);
      if (hardware_.LinkLost()) return false;
      auto rest = std::min(std::chrono::duration_cast<std::chrono::microseconds>(left),
                           hardware_.TimeToNextLook());
      console_.WaitForKey(rest);
    }
  }

  Console& console_;
  PcHardware& hardware_;
  ComDriver& driver_;
  int port_index_;
  Handshake handshake_;
  Duration char_delay_;
  Duration line_delay_;
  bool paused_ = false;  // an XOFF came, its XON not yet
  Duration sent_at_{0};
};

// Where the bytes that go out come from: the file as it is, or a program without its
// remarks; and how many of the file's bytes the first consumed bytes stand for (the dots
// count the file, dropped bytes included).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool AtEnd() = 0;
  virtual uint8_t Next() = 0;
  virtual void Rewind() = 0;
  virtual int64_t FileLength() const = 0;
  virtual int64_t FileBytesOf(int64_t consumed) = 0;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(RecordFile& file) : file_(file) {}
  bool AtEnd() override { return file_.AtEnd(); }
  uint8_t Next() override { return file_.ReadRecord(); }
  void Rewind() override { file_.Rewind(); }
  int64_t FileLength() const override { return file_.FileLength(); }
  int64_t FileBytesOf(int64_t consumed) override { return consumed; }

 private:
  RecordFile& file_;
};

class RemarklessSource final : public ByteSource {
 public:
  RemarklessSource(const basic::RemarklessProgram& program, int64_t file_length)
      : program_(program), file_length_(file_length) {}
  bool AtEnd() override { return next_ == program_.text.size(); }
  uint8_t Next() override { return static_cast<uint8_t>(program_.text[next_++]); }
  void Rewind() override {
    next_ = 0;
    line_ = 0;
  }
  int64_t FileLength() const override { return file_length_; }
  // A byte of a line stands for one of the file's line until they run out; the rest of the
  // line, and the lines dropped whole after it, count once it is consumed. Consumed only
  // grows between rewinds.
  int64_t FileBytesOf(int64_t consumed) override {
    const auto at = static_cast<size_t>(consumed);
    if (at >= program_.text.size()) return file_length_;
    const std::vector<basic::RemarklessProgram::Line>& lines = program_.lines;
    while (line_ < lines.size() && lines[line_].text_end <= at) ++line_;
    const size_t text_start = line_ == 0 ? 0 : lines[line_ - 1].text_end;
    const size_t file_start = line_ == 0 ? 0 : lines[line_ - 1].file_end;
    if (line_ == lines.size()) return static_cast<int64_t>(file_start + (at - text_start));
    return static_cast<int64_t>(file_start +
                                std::min(at - text_start, lines[line_].file_end - file_start));
  }

 private:
  const basic::RemarklessProgram& program_;
  int64_t file_length_;
  size_t next_ = 0;
  size_t line_ = 0;  // the first line not consumed whole
};

// Whether a file whose first line this is holds a program (its first line starts with a digit,
// after a byte order mark), not data for INPUT #.
bool StartsAsProgram(std::string_view first) {
  if (first.starts_with(kByteOrderMark)) first.remove_prefix(kByteOrderMark.size());
  return !first.empty() && first[0] >= '0' && first[0] <= '9';
}

// Before a program (a file whose first line starts with a digit, after a byte order mark;
// not a data file for INPUT #) goes out: the notes kolvar gives on it, on standard error, and
// its size only when no card holds it: the figure of what is sent. They never stop the
// transfer. text: the program as it is sent, each line in its place (none: the file itself),
// whose file is a program.
void SayNotesBeforeSending(const std::string& name, basic::Charset charset,
                           const basic::Machine& machine, const std::string* text) {
  TextReader reader;
  if (text) {
    reader.OpenText(*text);
  } else {
    reader.Open(name);
    std::string first;
    reader.ReadLine(first);
    if (!StartsAsProgram(first)) return;
    reader.Rewind();
  }
  basic::ProgramChecks checks(machine);
  checks.SetProcessors(UsableProcessors());
  // Characters that the cable translates are no news; those it cannot are said while sending.
  checks.SetCharacterNotes(charset == basic::Charset::kNone);
  // The lines as the machine will store them, the characters as they go on the cable.
  checks.CheckFile(reader, charset);
  reader.Close();
  std::vector<std::string> said = checks.Notes(name);
  if (basic::LargerThanEveryCard(machine, checks.StoredBytes()))
    said.push_back(basic::MemoryFitLine(machine, name, checks.StoredBytes()));
  // All of them in one write, after the screen's gathered lines.
  SayOnStandardError(said);
}

// The file's text one step at a time, each step the spelling of one code (or one byte)
// through a window long enough for any spelling, so that a character that two reads of the
// file split is whole: on_step(step, file_line) for each, until it gives false or the file
// ends.
template <typename OnStep>
void ForEachTranslatedStep(ByteSource& source, basic::Charset charset,
                           const basic::Machine& machine, OnStep&& on_step) {
  std::string window;
  bool at_file_start = true;
  int64_t file_line = 1;
  for (;;) {
    while (window.size() < basic::kLongestSpelling && !source.AtEnd())
      window.push_back(static_cast<char>(source.Next()));
    if (window.empty()) return;
    basic::Encoded step = basic::EncodeNext(window, at_file_start, charset, machine);
    at_file_start = false;
    if (!on_step(step, file_line)) return;
    for (size_t i = 0; i < step.consumed; ++i) file_line += window[i] == kCr;
    window.erase(0, step.consumed);
  }
}

// What a transfer that translates will send as it is (characters without a code), said
// before its first byte, so that no note comes inside the progress line: at most
// kMessagesShown, then how many more. Also with check=off, which silences the checks only.
void SayTranslationNotes(ByteSource& source, const std::string& name, basic::Charset charset,
                         const basic::Machine& machine) {
  const std::string shown = ShownText(name);
  CappedList<std::string> notes;
  ForEachTranslatedStep(
      source, charset, machine, [&](const basic::Encoded& step, int64_t file_line) {
        if (!step.note.empty())
          notes.Add([&] { return shown + ":" + std::to_string(file_line) + ": " + step.note; });
        return true;
      });
  std::vector<std::string> said = notes.Kept();
  const int64_t kept = static_cast<int64_t>(said.size());
  if (std::string more = MoreLine(shown, notes.Count(), kept, "note"); !more.empty())
    said.push_back(std::move(more));
  if (!said.empty()) SayOnStandardError(said);
  source.Rewind();
}

// The bytes of source to the pocket computer, each when the pacer lets it go, with the
// progress line on the screen, then the end-of-file byte; true when anything went out.
bool SendBytes(Console& console, Pacer& pacer, const Settings& settings,
               const basic::Machine& machine, const std::string& name, ByteSource& source) {
  bool first_byte = true;
  std::optional<uint8_t> last_byte;
  ProgressDots dots(source.FileLength(), 10.0);
  int64_t consumed = 0;  // of the source's bytes
  int64_t counted = 0;   // of the file's bytes, in the dots
  // One code to the pocket computer; false when the transfer ends (a key or the device ended
  // the wait).
  auto send = [&](uint8_t byte) {
    if (!pacer.Send(byte)) return false;
    last_byte = byte;
    if (first_byte) {
      console.WriteText(Text() << "Sending file " << ShownText(name) << ".");
      first_byte = false;
    }
    return true;
  };
  // The dots of the file's bytes consumed so far, once the progress line has begun.
  auto count_dots = [&] {
    if (first_byte) return;
    for (const int64_t taken = source.FileBytesOf(consumed); counted < taken; ++counted)
      if (dots.Count()) console.WriteText(".");
  };
  bool complete = true;
  if (settings.charset == basic::Charset::kNone) {
    while (complete && !source.AtEnd()) {
      if (console.KeyWaiting() || pacer.LinkLost()) {
        complete = false;
        break;
      }
      uint8_t byte = source.Next();
      complete = send(byte);
      if (!complete) break;
      ++consumed;
      count_dots();
      complete = pacer.PauseAfter(byte);
    }
  } else {
    SayTranslationNotes(source, name, settings.charset, machine);
    ForEachTranslatedStep(source, settings.charset, machine,
                          [&](const basic::Encoded& step, int64_t) {
                            for (char code : step.codes) {
                              complete = !console.KeyWaiting() && !pacer.LinkLost() &&
                                         send(static_cast<uint8_t>(code)) &&
                                         pacer.PauseAfter(static_cast<uint8_t>(code));
                              if (!complete) return false;
                            }
                            consumed += static_cast<int64_t>(step.consumed);
                            count_dots();
                            return true;
                          });
  }
  // An end-of-file byte for receivers that wait for one (LOAD on the pocket computer).
  const std::optional<uint8_t>& send_eof = settings.send_eof;
  if (complete && send_eof && last_byte != send_eof && !console.KeyWaiting() && !pacer.LinkLost() &&
      pacer.Send(*send_eof))
    pacer.PauseAfter(*send_eof);
  console.WriteLine("fertig.");
  return !first_byte;
}

void SendFile(Console& console, Pacer& pacer, const Settings& settings,
              const basic::Machine& machine, const std::string& name, HostFile& opened) {
  if (settings.check) SayNotesBeforeSending(name, settings.charset, machine, nullptr);
  RecordFile file;
  file.Open(std::move(opened));
  FileSource source(file);
  SendBytes(console, pacer, settings, machine, name, source);
  file.Close();
}

// remarks=drop: the whole program read first, from the open the file loop made, then its
// lines sent without their remarks; the notes are those on the lines as they are sent. A file
// that changed while it was read is not sent.
void SendWithoutRemarks(Console& console, Pacer& pacer, const Settings& settings,
                        const basic::Machine& machine, const std::string& name, HostFile& opened) {
  std::string bytes;
  const bool whole = opened.ReadWhole(&bytes, SourceSite::current());
  const bool unchanged =
      whole && opened.Status(SourceSite::current()).Unchanged(opened.StatusAtOpen());
  opened.Close(SourceSite::current());
  if (!unchanged) {
    console.WriteLine("fertig.");
    SayOnStandardError(ShownText(name) + " changed while it was read: not sent");
    return;
  }
  if (settings.check &&
      StartsAsProgram(std::string_view(bytes).substr(0, bytes.find_first_of("\r\n")))) {
    // Each line in its place, so that the notes give the file's lines; up to a Ctrl-Z.
    const std::string placed = basic::DropRemarks(bytes, machine, true).text;
    const std::string program = placed.substr(0, placed.find(static_cast<char>(kCtrlZ)));
    SayNotesBeforeSending(name, settings.charset, machine, &program);
  }
  const basic::RemarklessProgram program = basic::DropRemarks(bytes, machine);
  RemarklessSource source(program, static_cast<int64_t>(bytes.size()));
  if (!SendBytes(console, pacer, settings, machine, name, source) && !bytes.empty() &&
      program.text.empty())
    SayOnStandardError(ShownText(name) + ": nothing is left to send without its remarks");
}

}  // namespace

int RunVarnel(Tool& tool, PcHardware& hardware) {
  Console& console = tool.console;
  CableStart start(hardware, SettingUser::kVarnel);
  const basic::Machine& machine = *start.settings.model;
  Pacer pacer(console, hardware, start.driver, start.port_index, start.settings);
  console.ClearScreen();
  // A model whose codes are not known gets the PC-1360's: said once.
  if (std::string note = CodesNote(start.settings.charset, machine); !note.empty())
    SayOnStandardError(note);
  RunFileList(
      tool, kTexts,
      [&] {
        start.OpenPort(console);
        console.WriteLine("Waiting for Pocket Computer.");
      },
      [&](const std::string& name, HostFile& file) {
        if (start.settings.drop_remarks) {
          SendWithoutRemarks(console, pacer, start.settings, machine, name, file);
        } else {
          SendFile(console, pacer, start.settings, machine, name, file);
        }
      });
  // A device that stopped working took the bytes sent since to nowhere.
  return hardware.LinkLost() ? 1 : 0;
}

}  // namespace pc::varnel
