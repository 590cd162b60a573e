#pragma once
// Every statement text of the store's schema steps, kept together: the version-27 rebuild finds an
// earlier step's CHECK text in the stored definition by exact match, so these texts must not drift.

#include <string>
#include <string_view>

namespace ondrel::store::schema_sql {

// Connection settings applied at every open.
extern const std::string_view kConnectionSettings;
extern const std::string_view kJournalModeWal;
extern const std::string_view kWalSettings;

// Base schema (version 1), run statement by statement outside a transaction.
extern const std::string_view kVersion1;

// Numbered steps 2 to 12; empty for numbers without a step.
std::string_view numbered_step(int version);

// The exact engine check of versions 11 and 12, and what version 27 turns it into.
extern const std::string_view kMariadbEngineCheck;
extern const std::string_view kMariadbEngineCheckTail;
extern const std::string_view kSqlserverEngineCheckTail;

extern const std::string_view kSampleFlag;        // is_sample, application_markers, version 16
extern const std::string_view kSshSecrets;        // ssh_auth_method, ssh_secret, ssh_known_hosts, version 22
extern const std::string_view kEngineOptions;     // unversioned
extern const std::string_view kConnectionSecurity;  // unversioned

extern const std::string_view kSchemaDesigns;      // version 15
extern const std::string_view kCatalogSnapshots;   // version 21
extern const std::string_view kAgentAccessColumns;  // added when agent_access is missing
extern const std::string_view kAgentTables;        // agent_clients, agent_activity, version 25
extern const std::string_view kAgentToolSetColumn;
extern const std::string_view kAgentResultBytesColumn;
extern const std::string_view kAgentToolSetVersion;  // version 33
extern const std::string_view kAgentMasks;         // version 34
extern const std::string_view kRolePersonas;       // version 31
extern const std::string_view kScheduledExports;   // unversioned
extern const std::string_view kConnectionRepoLinks;  // unversioned

}  // namespace ondrel::store::schema_sql
