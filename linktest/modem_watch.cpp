#include "linktest/modem_watch.hpp"

#include "serial/pc/uart_registers.hpp"

namespace pc::harlix {
namespace {

using namespace serial::uart;

// What the watch may have seen, one advice line each.
enum Fact { kNoModemLines, kCtsChanged, kCtsAlwaysOn, kCtsNeverOn, kDcdOff, kDsrOn };

struct AdviceRow {
  Fact fact;
  std::string_view line;
};

constexpr AdviceRow kAdviceRows[] = {
    {kNoModemLines,
     "this device has no modem lines (a pseudo-terminal, or an adapter without them): send "
     "with handshake=none and line_delay=60"},
    {kCtsChanged, "the ready line (RR, pin 11) is wired to the PC's CTS: varnel needs no delays"},
    {kCtsAlwaysOn,
     "CTS never changed: the PC's CTS is not wired to RR (pin 11), or is tied high; send with "
     "handshake=none and line_delay=60 (100 if bytes are lost)"},
    {kCtsNeverOn,
     "CTS never came on: check the ready wire (pin 11) and, on a USB adapter, whether its CTS "
     "is inverted"},
    {kDcdOff,
     "the PC's DCD is off: handshake=status waits for it; use handshake=cts, or tie DCD high"},
    {kDsrOn,
     "the PC's DSR is on (the pocket computer's ER, pin 14, may be wired to it): "
     "handshake=status needs DSR off; use handshake=cts"},
};

std::string_view LineOf(Fact fact) {
  for (const AdviceRow& row : kAdviceRows)
    if (row.fact == fact) return row.line;
  return {};
}

// A delay for a cable without a ready wire: the one users report for a line.
constexpr int kLineDelayWithoutReady = 60;

}  // namespace

void ModemWatch::Look(uint8_t modem_status) {
  const bool cts = modem_status & kMsrCts;
  // A change since the last look: the state differs, or the delta bit says it went and came.
  if (looks_ > 0 && (cts != cts_ || (modem_status & kMsrDcts))) ++cts_changes_;
  cts_ = cts;
  cts_on_seen_ = cts_on_seen_ || cts;
  dcd_off_with_cts_ = dcd_off_with_cts_ || (cts && !(modem_status & kMsrDcd));
  dsr_on_seen_ = dsr_on_seen_ || (modem_status & kMsrDsr);
  ++looks_;
}

uint16_t WatchedHardware::ComLineStatus(int port_index) {
  const uint16_t status = inner_.ComLineStatus(port_index);
  if (port_index == port_index_) watch_.Look(static_cast<uint8_t>(status & 0xFF));
  return status;
}

Advice AdviceFor(const ModemWatch& watch) {
  Advice advice;
  if (!watch.HasModemLines()) {
    advice.lines.emplace_back(LineOf(kNoModemLines));
    advice.handshake = Handshake::kNone;
    advice.line_delay_ms = kLineDelayWithoutReady;
    return advice;
  }
  if (watch.Looks() == 0) return advice;  // nothing was seen: nothing to say
  const Fact cts = watch.CtsChanged()  ? kCtsChanged
                   : watch.CtsEverOn() ? kCtsAlwaysOn
                                       : kCtsNeverOn;
  advice.lines.emplace_back(LineOf(cts));
  if (watch.DcdOff()) advice.lines.emplace_back(LineOf(kDcdOff));
  if (watch.DsrOn()) advice.lines.emplace_back(LineOf(kDsrOn));
  if (cts == kCtsChanged) {
    // The ready line paces varnel; the status word also needs DCD on and DSR off.
    advice.handshake = !watch.DcdOff() && !watch.DsrOn() ? Handshake::kStatus : Handshake::kCts;
  } else {
    advice.handshake = Handshake::kNone;
    advice.line_delay_ms = kLineDelayWithoutReady;
  }
  return advice;
}

namespace {

// The settings that fit, as Settings: the handshake, and the delay where one is needed.
Settings AdviceSettings(const Advice& advice, char port_character) {
  Settings settings;
  settings.port_character = port_character;
  settings.handshake = advice.handshake;
  settings.line_delay_ms = advice.line_delay_ms;
  return settings;
}

std::vector<std::string_view> AdviceNames(const Advice& advice) {
  std::vector<std::string_view> names = {"handshake"};
  if (advice.line_delay_ms > 0) names.push_back("line_delay");
  return names;
}

}  // namespace

std::string Advice::SettingsLine() const {
  std::string line = "settings that fit in varnel.ini:";
  const Settings settings = AdviceSettings(*this, '1');
  // Built by appending: g++ 12 -O3 warns falsely about "literal" + std::string.
  for (std::string_view name : AdviceNames(*this))
    line.append(" ").append(SettingText(settings, name));
  return line;
}

std::string Advice::SettingsFile(char port_character) const {
  return SettingsFileText(AdviceSettings(*this, port_character), AdviceNames(*this));
}

std::vector<std::string_view> AllAdviceLines() {
  std::vector<std::string_view> lines;
  for (const AdviceRow& row : kAdviceRows) lines.push_back(row.line);
  return lines;
}

}  // namespace pc::harlix
