#pragma once
// The models the suite knows, by the names varnel.ini's model= gives them: the PC-1360 (the
// default) and its siblings on the same cable.
#include <span>
#include <string>
#include <string_view>

#include "basic/machine.hpp"

namespace pc::basic {

// Never blocks, for all below. Every model, the PC-1360 first: 1360, 1350, 2500, 1450, 1475,
// 1470U, 1360K, 1365, 1365K.
std::span<const Machine* const> Models();
// The model that text names: its model name ("1350"), with "PC-" before it or not, in any
// case; nullptr for none.
const Machine* ModelNamed(std::string_view text);
// "1360, 1350, 2500, 1450, 1475, 1470U, 1360K, 1365 or 1365K".
std::string ModelNamesText();

}  // namespace pc::basic
