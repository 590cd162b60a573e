#include <nlohmann/json.hpp>

#include <utility>

#include "platform/shell.hpp"

namespace ondrel::platform {

BridgeReply::BridgeReply(Sender sender) : sender_(std::move(sender)) {}

BridgeReply::BridgeReply(BridgeReply&& other) noexcept : sender_(std::exchange(other.sender_, nullptr)) {}

BridgeReply& BridgeReply::operator=(BridgeReply&& other) noexcept {
  if (this != &other) {
    if (sender_) reject_text("The command ended without an answer");
    sender_ = std::exchange(other.sender_, nullptr);
  }
  return *this;
}

BridgeReply::~BridgeReply() {
  if (sender_) reject_text("The command ended without an answer");
}

void BridgeReply::resolve(std::string json) {
  if (auto sender = std::exchange(sender_, nullptr)) sender(true, std::move(json));
}

void BridgeReply::reject(std::string json) {
  if (auto sender = std::exchange(sender_, nullptr)) sender(false, std::move(json));
}

void BridgeReply::reject_text(std::string_view text) { reject(nlohmann::json(std::string(text)).dump()); }

}  // namespace ondrel::platform
