/*
 * Simulates a pocket computer at the far end of a serial line, in the time its clock gives. Bytes
 * come in through OnArrived, directly or through a buffer that Process empties, and Took gathers
 * them into lines that store or delete program lines. The store time, the end of the transfer and
 * the buffer's fill help decide in ReadyAt whether it is ready, which the PC sees through
 * LinesNow, perhaps late. SendListing sends the stored program back as ListingOf spells it out.
 */
#include "doubles/pocket_computer.hpp"

#include "base/bytes.hpp"
#include "basic/pc1360.hpp"
#include "basic/stored_line.hpp"

namespace pc::serial {
namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

}  // namespace

PocketComputer::PocketComputer(ManualClock& clock, PocketMode mode)
    : ScriptedLine(clock), mode_(mode), machine_(&basic::Pc1360()) {}

PocketComputer::PocketComputer(const Clock& clock, std::function<void(Duration)> rest,
                               PocketMode mode)
    : ScriptedLine(clock, std::move(rest)), mode_(mode), machine_(&basic::Pc1360()) {}

// line_ keeps an unfinished line between calls, so a line counts only once its CR or LF has come.
// CR LF ends a line twice, the second time with line_ empty.
void PocketComputer::Took(uint8_t byte) {
  if (mode_ != PocketMode::kStoringProgram || finished_) return;
  if (byte != kCr && byte != kLf) {
    line_.push_back(static_cast<char>(byte));
    return;
  }
  // As the machine takes a typed line: a number alone deletes its line, a line it cannot
  // store leaves the one it had.
  if (std::optional<uint32_t> number = basic::LineNumberOf(line_, *machine_)) {
    const basic::StoredLine read = basic::ReadStoredLine(line_, *machine_);
    if (read.only_number) {
      stored_.erase(*number);
    } else if (read.stored) {
      stored_[*number] = basic::StoredBytesOf(line_, *machine_);
    }
  }
  line_.clear();
}

void PocketComputer::SendListing() {
  Transmit(ListingOf(stored_, *machine_) + "\x1A");
}

std::string PocketComputer::ListingOf(const std::map<uint32_t, std::string>& stored,
                                      const basic::Machine& machine) {
  std::string listing;
  // The map's order gives rising line numbers whatever order the lines came in. Each value must
  // hold its three leading bytes and its final CR, or the range cut out below is wrong.
  for (const auto& [number, bytes] : stored) {
    listing += std::to_string(number);
    listing.push_back(' ');
    // The body: between the number and length bytes and the final CR.
    const std::string_view body = std::string_view(bytes).substr(3, bytes.size() - 4);
    // A machine with a prefix stores a keyword as two bytes, one without as a single byte from
    // 0x80 up. Inside quotes neither is looked for.
    const std::optional<uint8_t> prefix = machine.KeywordPrefix();
    bool in_string = false;
    for (size_t i = 0; i < body.size(); ++i) {
      const auto code = static_cast<uint8_t>(body[i]);
      if (code == '"') in_string = !in_string;
      const basic::Keyword* keyword = nullptr;
      if (!in_string && prefix && code == *prefix && i + 1 < body.size()) {
        const auto next = static_cast<uint8_t>(body[i + 1]);
        for (const basic::Keyword& candidate : machine.Keywords())
          if (candidate.code == next) keyword = &candidate;
        if (keyword) ++i;
      } else if (!in_string && !prefix && code >= 0x80) {
        for (const basic::Keyword& candidate : machine.Keywords())
          if (candidate.code == code) keyword = &candidate;
      }
      if (keyword) {
        // A blank before it too where a name or a number ends right before it: NPRINT
        // would read back as NPR INT.
        const char last = listing.back();
        if ((last >= 'A' && last <= 'Z') || (last >= '0' && last <= '9') || last == '$' ||
            last == '.')
          listing.push_back(' ');
        listing.append(keyword->text);
        listing.push_back(' ');
        // The rest of a remark stands as it was stored.
        if (keyword->role == basic::KeywordRole::kRemark) {
          // i already stands on the keyword's last byte, so the remark starts at i + 1.
          listing.append(body.substr(i + 1));
          break;
        }
      } else if (!in_string && machine.TargetPrefix() && code == *machine.TargetPrefix() &&
                 i + 2 < body.size()) {
        // A target is two bytes after its prefix, the high one first: 1 and 44 give 1 * 256 + 44 =
        // 300.
        listing += std::to_string(static_cast<uint8_t>(body[i + 1]) * 256 +
                                  static_cast<uint8_t>(body[i + 2]));
        i += 2;
      } else {
        listing.push_back(body[i]);
      }
    }
    listing.push_back('\r');
  }
  return listing;
}

void PocketComputer::Process(Duration now) {
  while (!buffer_.empty()) {
    auto [byte, arrived] = buffer_.front();
    // A byte is taken once it has arrived and the line before it is stored. With a store time of
    // 20 ms, a CR taken at 100 ms makes a byte that arrived at 101 ms wait until 120 ms.
    Duration taken = arrived > busy_until_ ? arrived : busy_until_;
    if (taken > now) break;
    buffer_.pop_front();
    received_.push_back(static_cast<char>(byte));
    Took(byte);
    if (byte == kCtrlZ) finished_ = true;
    if (byte == kCr) busy_until_ = taken + store_time_;
  }
  // The mark that the buffer's fill crossed, with its hysteresis.
  if (!holding_off_ && buffer_.size() >= link_.high_water) {
    // Between low_water and high_water the state stays as it is, so the sender is not stopped and
    // started with every byte.
    holding_off_ = true;
    if (link_.xon_xoff) FeedReceived(std::string(1, static_cast<char>(kXoff)));
  } else if (holding_off_ && buffer_.size() <= link_.low_water) {
    holding_off_ = false;
    if (link_.xon_xoff) FeedReceived(std::string(1, static_cast<char>(kXon)));
  }
}

bool PocketComputer::ReadyAt(Duration now) {
  if (now < link_.ready_from) return false;
  switch (mode_) {
    case PocketMode::kNeverReady:
      return false;
    case PocketMode::kDeaf:
      return true;
    default:
      break;
  }
  if (link_.buffer_size > 0) {
    // The buffer is brought up to now first, as its fill sets holding_off_ and a Ctrl-Z in it sets
    // finished_.
    Process(now);
    if (!link_.ready_wired || link_.xon_xoff) return true;
    return !finished_ && !holding_off_;
  }
  if (finished_) return false;
  // A negative stall_after_ means no stall; with 5, the line is not ready once five bytes are
  // received.
  if (stall_after_ >= 0 && static_cast<long>(received_.size()) >= stall_after_) return false;
  return now >= busy_until_;
}

bool PocketComputer::Ready() {
  Duration now = Now();
  bool ready = ReadyAt(now);
  if (link_.report_delay == Duration(0)) return ready;
  // A late adapter: the PC sees the line as it was report_delay ago.
  if (shown_.empty() || shown_.back().second != ready) shown_.emplace_back(now, ready);
  // Starts from the oldest state noted, then takes each change that is report_delay old: with 50
  // ms, a change noted at 100 ms is seen from 150 ms on.
  bool seen = shown_.front().second;
  for (const auto& [at, state] : shown_)
    if (at + link_.report_delay <= now) seen = state;
  return seen;
}

ModemLines PocketComputer::LinesNow() {
  bool ready = Ready();
  return {.cts = ready, .dsr = link_.dsr, .ri = false, .dcd = ready && !link_.dcd_off};
}

void PocketComputer::OnArrived(uint8_t byte, Duration at) {
  if (mode_ == PocketMode::kDeaf || mode_ == PocketMode::kNeverReady) return;
  if (link_.buffer_size > 0) {
    // Takes what was due by this time first, or the new byte could be counted as lost although
    // there is room. The second call takes the byte itself if nothing holds it up, and sends an
    // XOFF that its arrival makes due.
    Process(at);
    if (buffer_.size() >= link_.buffer_size) {
      ++lost_;  // no room: the byte is gone
    } else {
      buffer_.emplace_back(byte, at);
    }
    Process(at);
    return;
  }
  received_.push_back(static_cast<char>(byte));
  Took(byte);
  if (mode_ == PocketMode::kWaitingForLine) {
    if (byte == kCr) finished_ = true;
  } else if (byte == kCtrlZ) {
    finished_ = true;
  } else if (byte == kCr) {
    busy_until_ = at + store_time_;
  }
}

Duration PocketComputer::NextChange() {
  Duration now = Now();
  Duration next{0};
  auto consider = [&](Duration at) {
    // Keeps the earliest time still to come; a result of zero means that no change is known.
    if (at > now && (next == Duration(0) || at < next)) next = at;
  };
  consider(busy_until_);
  consider(link_.ready_from);
  if (link_.report_delay > Duration(0))
    for (const auto& change : shown_) consider(change.first + link_.report_delay);
  return next;
}

}  // namespace pc::serial
