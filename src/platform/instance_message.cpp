#include "platform/instance_message.hpp"

namespace ondrel::platform {
namespace {

constexpr std::string_view magic = "ONDI";
constexpr std::uint32_t format_version = 1;

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool has(std::size_t count) const { return bytes_.size() - offset_ >= count; }
  std::uint32_t u32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[offset_ + i]);
    offset_ += 4;
    return value;
  }
  std::string_view take(std::size_t count) {
    auto part = bytes_.substr(offset_, count);
    offset_ += count;
    return part;
  }
  bool at_end() const { return offset_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
};

}  // namespace

Expected<std::string, std::string> encode_instance_message(const InstanceMessage& message) {
  if (message.args.size() > instance_message_max_args) return Unexpected(std::string("too many arguments"));
  std::string out(magic);
  put_u32(out, format_version);
  put_u32(out, static_cast<std::uint32_t>(message.args.size()));
  for (const auto& arg : message.args) {
    if (arg.size() > instance_message_max_bytes) return Unexpected(std::string("argument too long"));
    put_u32(out, static_cast<std::uint32_t>(arg.size()));
    out += arg;
  }
  if (message.working_dir.size() > instance_message_max_bytes) {
    return Unexpected(std::string("working folder too long"));
  }
  put_u32(out, static_cast<std::uint32_t>(message.working_dir.size()));
  out += message.working_dir;
  if (out.size() > instance_message_max_bytes) return Unexpected(std::string("message too long"));
  return out;
}

InstanceMessage fit_instance_message(const InstanceMessage& message, std::size_t& left_out) {
  // The frame: magic, version and count, then a length before each field.
  constexpr std::size_t header = 4 + 4 + 4;
  InstanceMessage fitted;
  if (header + 4 + message.working_dir.size() <= instance_message_max_bytes) fitted.working_dir = message.working_dir;
  std::size_t size = header + 4 + fitted.working_dir.size();
  for (const auto& arg : message.args) {
    if (fitted.args.size() == instance_message_max_args || size + 4 + arg.size() > instance_message_max_bytes) break;
    size += 4 + arg.size();
    fitted.args.push_back(arg);
  }
  left_out = message.args.size() - fitted.args.size();
  return fitted;
}

Expected<std::optional<InstanceMessage>, std::string> decode_instance_message(std::string_view bytes) {
  using Result = std::optional<InstanceMessage>;
  if (bytes.size() > instance_message_max_bytes) return Unexpected(std::string("message too long"));
  Reader in(bytes);
  if (!in.has(magic.size())) {
    if (!magic.starts_with(bytes)) return Unexpected(std::string("not an instance message"));
    return Result{};
  }
  if (in.take(magic.size()) != magic) return Unexpected(std::string("not an instance message"));
  if (!in.has(8)) return Result{};
  if (in.u32() != format_version) return Unexpected(std::string("unknown instance message version"));
  const std::uint32_t count = in.u32();
  if (count > instance_message_max_args) return Unexpected(std::string("too many arguments"));

  InstanceMessage message;
  message.args.reserve(count);
  for (std::uint32_t i = 0; i <= count; ++i) {
    if (!in.has(4)) return Result{};
    const std::uint32_t length = in.u32();
    // The whole message is bounded, so a length beyond that bound can never be satisfied.
    if (length > instance_message_max_bytes) return Unexpected(std::string("field too long"));
    if (!in.has(length)) return Result{};
    std::string field(in.take(length));
    if (i < count) {
      message.args.push_back(std::move(field));
    } else {
      message.working_dir = std::move(field);
    }
  }
  if (!in.at_end()) return Unexpected(std::string("bytes after the instance message"));
  return Result{std::move(message)};
}

}  // namespace ondrel::platform
