#pragma once
// The five collation bytes of character types and the code page they select.

#include <cstdint>
#include <string>

#include "quorvane/tds/codepage.hpp"
#include "quorvane/tds/error.hpp"

namespace quorvane {

struct Collation {
  std::uint32_t info = 0;    // low 16 bits: the Windows locale id
  std::uint8_t sort_id = 0;  // SQL sort order id; 0 selects the lookup by locale

  TdsResult<TextEncoding> encoding() const;
  // The encoding's name, or "None" when the collation names no known encoding.
  std::string display() const;
  bool operator==(const Collation&) const = default;
};

}  // namespace quorvane
