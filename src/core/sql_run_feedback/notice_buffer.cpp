#include "core/sql_run_feedback/notice_buffer.hpp"

#include <limits>

#include "base/utf8.hpp"

namespace ondrel::sql_run_feedback {

void NoticeBuffer::push(std::string text) {
  std::lock_guard lock(mutex_);
  if (notices_.size() >= kMaxNoticesPerStatement) {
    if (dropped_ < std::numeric_limits<std::uint64_t>::max()) ++dropped_;
    return;
  }
  if (text.size() > kMaxNoticeBytes) {
    std::size_t cut = 0;
    while (cut < text.size()) {
      const std::size_t next = cut + utf8::scalar_length_at(text, cut);
      if (next > kMaxNoticeBytes) break;
      cut = next;
    }
    text.resize(cut);
    text += "\xE2\x80\xA6";  // …
  }
  notices_.push_back(std::move(text));
}

std::vector<std::string> NoticeBuffer::take() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> taken = std::move(notices_);
  notices_.clear();
  if (dropped_ > 0) taken.push_back("\xE2\x80\xA6" "and " + std::to_string(dropped_) + " more not shown.");
  dropped_ = 0;
  return taken;
}

void NoticeBuffer::clear() {
  std::lock_guard lock(mutex_);
  notices_.clear();
  dropped_ = 0;
}

}  // namespace ondrel::sql_run_feedback
