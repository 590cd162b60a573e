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
extern const std::string_view kSchemaSnapshots;    // version 23: snapshots in their first form
extern const std::string_view kSchemaSnapshotsRebuild;  // version 24: snapshots with storage columns
extern const std::string_view kSchemaHistory;      // version 24: blobs, checks, events, settings, drift rules
extern const std::string_view kProfileAppGroup;
extern const std::string_view kQueryRunHistory;    // version 13
extern const std::string_view kQueryRunHistorySqlText;            // version 14
extern const std::string_view kQueryRunHistoryTransactionOutcome;  // version 18
extern const std::string_view kQueryRunHistoryAgentClient;        // version 41
extern const std::string_view kAgentProposals;     // version 26
extern const std::string_view kAgentProposalEvidence;  // version 37
extern const std::string_view kAgentRules;         // version 35
extern const std::string_view kAgentDataProposals;  // version 38
extern const std::string_view kRecordings;         // version 30
extern const std::string_view kWorkloadFirstSeen;  // added to stats tables made before it existed

}  // namespace ondrel::store::feature_schema_sql
