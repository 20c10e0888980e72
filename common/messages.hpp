#pragma once
// A line on standard error (a device that cannot be opened, a setting no program knows),
// after whatever the screen has gathered, so that the two stay in the order they were said.
#include <string_view>

namespace pc {

void SayOnStandardError(std::string_view line);

}  // namespace pc
