#pragma once
// Statement texts of the schema steps whose tables other features own, kept with the store's own
// so that a fresh store's schema is checked as a whole.

#include <string_view>

namespace ondrel::store::feature_schema_sql {

extern const std::string_view kAgentRunTokens;     // version 36
extern const std::string_view kWriteJournal;       // version 29
extern const std::string_view kWriteJournalSettle;  // entries left pending by an earlier run
extern const std::string_view kAgentFirewall;      // unversioned
extern const std::string_view kPinnedWatches;      // version 28

}  // namespace ondrel::store::feature_schema_sql
