#pragma once
// What the store's start-up steps found worth telling beyond their error codes. The codes the page
// sees are deliberately few and their messages fixed; the reason behind a failure (the file that
// is a folder, the key file that is a link, SQLite's own words) and anything done on the user's
// behalf are noted here by the step that knows it and written once to the error stream by the
// store-open thread. Notes belong to the thread that made them, as the steps of one open run on
// one thread.

#include <string>
#include <vector>

namespace ondrel::store {

struct StoreNotes {
  std::vector<std::string> reasons;  // why a step failed, most specific first
  std::vector<std::string> notices;  // what was done without being asked (a file set aside)
};

void note_store_reason(std::string reason);
void note_store_notice(std::string notice);
// The notes of this thread so far; they are cleared.
StoreNotes take_store_notes();
// Drops the reasons noted so far (a failure that a later attempt supersedes); notices stay.
void forget_store_reasons();

}  // namespace ondrel::store
