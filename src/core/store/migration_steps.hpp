#pragma once
// Schema steps that other features own and the store runs at every open, in a fixed place of its
// sequence. A feature fills its slot with its full step; an empty slot runs the store's built-in
// schema part of that step where there is one (feature_schema_steps.hpp), else nothing.

#include <sqlite3.h>

#include <functional>

#include "base/expected.hpp"
#include "core/store/store_error.hpp"

namespace ondrel::store {

using MigrationStep = std::function<Expected<void, AppError>(sqlite3*)>;

struct FeatureMigrationSteps {
  MigrationStep query_history;               // 13, 14, 18
  MigrationStep schema_snapshots;            // 23
  MigrationStep schema_history;              // 24
  MigrationStep agent_proposals;             // 26
  MigrationStep agent_run_tokens;            // 36
  MigrationStep agent_proposal_evidence;     // 37
  MigrationStep agent_rules;                 // 35
  MigrationStep query_history_agent_client;  // 41
  MigrationStep agent_data_proposals;        // 38
  MigrationStep pinned_watches;              // 28
  MigrationStep recordings;                  // 30
  MigrationStep write_journal;               // 29
  MigrationStep agent_firewall;              // unversioned
};

}  // namespace ondrel::store
