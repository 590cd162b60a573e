#pragma once
// How far a running data compare has come, as the page hears it after every chunk or page.

#include <cstdint>
#include <string>
#include <string_view>

#include "contracts/json.hpp"

namespace ondrel::data_compare {

inline constexpr std::string_view kDataCompareProgressEvent = "data-compare-progress";

struct DataCompareCounts {
  std::uint64_t identical = 0;
  std::uint64_t only_in_source = 0;
  std::uint64_t only_in_target = 0;
  std::uint64_t changed = 0;
};

// {"compareId", "chunks", "rows", "counts": {"identical", "onlyInSource", "onlyInTarget", "changed"}}
struct DataCompareProgress {
  std::string compare_id;
  std::uint64_t chunks = 0;
  std::uint64_t rows = 0;
  DataCompareCounts counts;
  Json to_json() const;
};

}  // namespace ondrel::data_compare
