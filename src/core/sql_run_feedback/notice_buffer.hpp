#pragma once
// The notices a server sends while one statement runs. A chatty server cannot flood the page:
// past 100 notices the rest are only counted, and a long notice is cut.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ondrel::sql_run_feedback {

inline constexpr std::size_t kMaxNoticesPerStatement = 100;
inline constexpr std::size_t kMaxNoticeBytes = 4096;

class NoticeBuffer {
 public:
  // Appends the notice, cut at the last character boundary at or before 4096 bytes followed by
  // "…"; once 100 are held, counts it as dropped instead (saturating).
  void push(std::string text);

  // Takes every notice out, leaving the buffer empty; a positive dropped count adds a final
  // "…and N more not shown.".
  std::vector<std::string> take();

  // Empties the buffer (before a statement starts).
  void clear();

 private:
  std::mutex mutex_;
  std::vector<std::string> notices_;
  std::uint64_t dropped_ = 0;
};

inline void push_run_notice(NoticeBuffer& buffer, std::string text) { buffer.push(std::move(text)); }
inline std::vector<std::string> take_buffered_items(NoticeBuffer& buffer) { return buffer.take(); }
inline void clear_buffered_items(NoticeBuffer& buffer) { buffer.clear(); }

}  // namespace ondrel::sql_run_feedback
