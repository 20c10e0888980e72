/*
 * Keeps one list of the machines from both model groups; the look-up by name and the text of all
 * names walk that same list, so a model added there is found and named without further change.
 */
#include "basic/models.hpp"

#include <array>

#include "base/bytes.hpp"
#include "basic/pc1350.hpp"
#include "basic/pc1360.hpp"

namespace pc::basic {
namespace {

bool SameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace

std::span<const Machine* const> Models() {
  static const std::array<const Machine*, 9> models = {
      &Pc1360(),  &Pc1350(),  &Pc2500(), &Pc1450(),  &Pc1475(),
      &Pc1470U(), &Pc1360K(), &Pc1365(), &Pc1365K(),
  };
  return models;
}

const Machine* ModelNamed(std::string_view text) {
  // The test for more than three characters keeps a bare "PC-" from being cut down to an empty
  // name.
  if (text.size() > 3 && SameInAnyCase(text.substr(0, 3), "PC-")) text.remove_prefix(3);
  for (const Machine* model : Models())
    if (SameInAnyCase(text, model->ModelName())) return model;
  return nullptr;
}

std::string ModelNamesText() {
  const std::span<const Machine* const> models = Models();
  std::string text;
  for (size_t i = 0; i < models.size(); ++i)
    text.append(i == 0                   ? ""
                : i + 1 == models.size() ? " or "
                                         : ", ")
        .append(models[i]->ModelName());
  return text;
}

}  // namespace pc::basic
