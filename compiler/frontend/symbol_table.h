// Declared elements: the element list and the function list, with the
// declaration context that numbers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace t16 {

struct DatasType {
  std::int32_t local = 0;
  std::int32_t type = 0;
  std::uint8_t fItIsParameter = 0;
  std::string name;  // Windows-1251 bytes
  std::int32_t number = 0;
  std::int32_t fnumber = -1;
};

struct SymbolTables {
  // Newest element last; walks go from the back, as the linked lists of the
  // language's reference walk from their head.
  std::vector<DatasType> elements;
  std::vector<DatasType> functions;
};

}  // namespace t16
