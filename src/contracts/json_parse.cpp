#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "contracts/json.hpp"

namespace ondrel::json {
namespace {

// Builds a Json value from parser events. The library's own builder finds each new member of an
// ordered object by a linear search, so an object of n members costs n*n/2 key comparisons (a
// 50,000-member object took seconds); here objects past a few members get a hash index while they
// are built. A repeated key keeps its first position and takes the last value, as before.
class OrderedBuilder {
 public:
  explicit OrderedBuilder(bool reject_duplicates) : reject_duplicates_(reject_duplicates) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& fault) {
    error_ = fault.what();
    return false;
  }

  Json& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kIndexFrom = 16;

  struct Frame {
    Json* container;
    std::unordered_map<std::string, std::size_t> index;  // empty until the object grows past kIndexFrom
  };

  bool open(Json container) {
    Json* slot = nullptr;
    if (!insert(std::move(container), slot)) return false;
    frames_.push_back(Frame{slot, {}});
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  bool place(Json value) {
    Json* slot = nullptr;
    return insert(std::move(value), slot);
  }

  // Children are only added to the innermost open container, so pointers to the open containers
  // stay valid while they are open.
  bool insert(Json value, Json*& slot) {
    if (frames_.empty()) {
      root_ = std::move(value);
      slot = &root_;
      return true;
    }
    Frame& frame = frames_.back();
    if (frame.container->is_array()) {
      auto& array = frame.container->get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      slot = &array.back();
      return true;
    }
    auto& members = static_cast<Json::object_t::Container&>(frame.container->get_ref<Json::object_t&>());
    if (const auto existing = find(frame, members)) {
      if (reject_duplicates_) {
        error_ = "duplicate key \"" + key_ + "\"";
        return false;
      }
      members[*existing].second = std::move(value);
      slot = &members[*existing].second;
      return true;
    }
    if (!frame.index.empty()) frame.index.emplace(key_, members.size());
    members.emplace_back(std::move(key_), std::move(value));
    slot = &members.back().second;
    if (frame.index.empty() && members.size() > kIndexFrom) {
      for (std::size_t i = 0; i < members.size(); ++i) frame.index.emplace(members[i].first, i);
    }
    return true;
  }

  std::optional<std::size_t> find(const Frame& frame, const Json::object_t::Container& members) const {
    if (!frame.index.empty()) {
      const auto found = frame.index.find(key_);
      if (found == frame.index.end()) return std::nullopt;
      return found->second;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == key_) return i;
    }
    return std::nullopt;
  }

  bool reject_duplicates_;
  Json root_;
  std::vector<Frame> frames_;
  std::string key_;
  std::string error_;
};

Expected<Json, ParseError> parse_with(std::string_view text, bool reject_duplicates) {
  OrderedBuilder builder(reject_duplicates);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder);
  if (!ok) return Unexpected(ParseError{builder.error().empty() ? "parse error" : builder.error()});
  return std::move(builder.root());
}

}  // namespace

Expected<Json, ParseError> parse(std::string_view text) { return parse_with(text, false); }

Expected<Json, ParseError> parse_unique_keys(std::string_view text) { return parse_with(text, true); }

}  // namespace ondrel::json
