#pragma once
// empfang run in-process against a simulated pocket computer that sends (SAVE) on COM1,
// for the unit tests of every host.
#include <string>
#include <string_view>
#include <vector>

#include "receiver/empfang.hpp"
#include "tests/tool_run.hpp"

namespace pc::testing {

struct EmpfangRig : SerialRig {
  EmpfangRig() : SerialRig(serial::PocketMode::kDeaf) {}
  std::string Run(std::vector<std::string> arguments, std::string_view answers = {}) {
    return SerialRig::Run(empfang::RunEmpfang, std::move(arguments), answers);
  }
};

}  // namespace pc::testing
