#include "core/store/store_notes.hpp"

#include <utility>

namespace ondrel::store {
namespace {

StoreNotes& this_thread_notes() {
  thread_local StoreNotes notes;
  return notes;
}

}  // namespace

void note_store_reason(std::string reason) { this_thread_notes().reasons.push_back(std::move(reason)); }

void note_store_notice(std::string notice) { this_thread_notes().notices.push_back(std::move(notice)); }

StoreNotes take_store_notes() { return std::exchange(this_thread_notes(), StoreNotes{}); }

void forget_store_reasons() { this_thread_notes().reasons.clear(); }

}  // namespace ondrel::store
