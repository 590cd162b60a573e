#include "core/data_compare/data_compare_progress.hpp"

namespace ondrel::data_compare {

Json DataCompareProgress::to_json() const {
  Json tally = Json::object();
  tally["identical"] = counts.identical;
  tally["onlyInSource"] = counts.only_in_source;
  tally["onlyInTarget"] = counts.only_in_target;
  tally["changed"] = counts.changed;
  Json object = Json::object();
  object["compareId"] = compare_id;
  object["chunks"] = chunks;
  object["rows"] = rows;
  object["counts"] = std::move(tally);
  return object;
}

}  // namespace ondrel::data_compare
