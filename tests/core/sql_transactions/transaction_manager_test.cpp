// The editors' transaction records: the rules by which a record changes, the refusals with their
// texts, the revision, and the records going with their editor or connection generation.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/sql_transactions/transaction_manager.hpp"

namespace ondrel::sql_transactions {
namespace {

using Action = SqlTransactionAction;
using Resolution = SqlTransactionResolution;
using Status = SqlTransactionStatus;

const SqlTransactionIdentity kEditor{"editor-1", "profile-1", "generation-1"};

std::string outcome(const TransactionManager::Answer& answer) {
  if (!answer) return std::string(answer.error().code_name()) + ": " + std::string(answer.error().message());
  return answer->to_json().dump();
}

std::string refusal(const TransactionManager::Answer& answer) {
  return answer ? "accepted" : std::string(answer.error().code_name());
}

TEST(TransactionManager, RecordsMoveThroughTheirStatesByTheRules) {
  struct Case {
    const char* name;
    std::function<void(TransactionManager&)> setup;
    std::function<TransactionManager::Answer(TransactionManager&)> step;
    std::string expected;  // the refusal's code, or "accepted"
    Status status_after;
  };
  auto open_auto = [](TransactionManager& m) { ASSERT_TRUE(m.open(kEditor, SqlTransactionMode::auto_commit)); };
  auto in_transaction = [](TransactionManager& m) {
    ASSERT_TRUE(m.open(kEditor, SqlTransactionMode::auto_commit));
    ASSERT_TRUE(m.request_control(kEditor, Action::begin));
    ASSERT_TRUE(m.resolve(kEditor, Action::begin, Resolution::confirmed));
  };
  auto uncertain = [](TransactionManager& m) {
    ASSERT_TRUE(m.open(kEditor, SqlTransactionMode::auto_commit));
    ASSERT_TRUE(m.request_control(kEditor, Action::begin));
    ASSERT_TRUE(m.resolve(kEditor, Action::begin, Resolution::uncertain));
  };
  const std::vector<Case> cases = {
      {"begin from idle", open_auto, [](auto& m) { return m.request_control(kEditor, Action::begin); }, "accepted", Status::idle},
      {"begin while a begin is pending",
       [](TransactionManager& m) {
         ASSERT_TRUE(m.open(kEditor, SqlTransactionMode::auto_commit));
         ASSERT_TRUE(m.request_control(kEditor, Action::begin));
       },
       [](auto& m) { return m.request_control(kEditor, Action::begin); }, "sql_transaction_invalid_state", Status::idle},
      {"commit when idle", open_auto, [](auto& m) { return m.request_control(kEditor, Action::commit); },
       "sql_transaction_invalid_state", Status::idle},
      {"commit when uncertain", uncertain, [](auto& m) { return m.request_control(kEditor, Action::commit); },
       "sql_transaction_uncertain", Status::uncertain},
      {"statement when disconnected",
       [](TransactionManager& m) {
         ASSERT_TRUE(m.open(kEditor, SqlTransactionMode::auto_commit));
         ASSERT_TRUE(m.mark_disconnected(kEditor));
       },
       [](auto& m) { return m.prepare_statement(kEditor); }, "sql_transaction_disconnected", Status::disconnected},
      {"confirmed commit ends the transaction", in_transaction,
       [](auto& m) {
         EXPECT_TRUE(m.request_control(kEditor, Action::commit));
         return m.resolve(kEditor, Action::commit, Resolution::confirmed);
       },
       "accepted", Status::idle},
      {"resolve of another action than the pending one", in_transaction,
       [](auto& m) {
         EXPECT_TRUE(m.request_control(kEditor, Action::commit));
         return m.resolve(kEditor, Action::rollback, Resolution::confirmed);
       },
       "sql_transaction_invalid_state", Status::in_transaction},
      {"failed begin leaves a failed transaction", open_auto,
       [](auto& m) {
         EXPECT_TRUE(m.request_control(kEditor, Action::begin));
         return m.resolve(kEditor, Action::begin, Resolution::failed);
       },
       "accepted", Status::failed_transaction},
      {"statement failure inside a transaction", in_transaction, [](auto& m) { return m.report_statement_failure(kEditor); },
       "accepted", Status::failed_transaction},
      {"unknown observation makes it uncertain", in_transaction,
       [](auto& m) { return m.revalidate(kEditor, SqlTransactionObservation::unknown); }, "accepted", Status::uncertain},
      {"mode change inside a transaction", in_transaction,
       [](auto& m) { return m.set_mode(kEditor, SqlTransactionMode::manual); }, "sql_transaction_invalid_state",
       Status::in_transaction},
      {"another generation of the same editor", open_auto,
       [](auto& m) { return m.get(SqlTransactionIdentity{"editor-1", "profile-1", "generation-2"}); },
       "sql_transaction_identity_mismatch", Status::idle},
      {"a blank identity field", open_auto,
       [](auto& m) { return m.get(SqlTransactionIdentity{"editor-1", "profile-1", " \t\u3000"}); },
       "sql_transaction_identity_mismatch", Status::idle},
      {"no record", [](TransactionManager&) {}, [](auto& m) { return m.get(kEditor); }, "sql_transaction_not_found",
       Status::idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransactionManager manager;
    c.setup(manager);
    EXPECT_EQ(refusal(c.step(manager)), c.expected);
    if (auto now = manager.get(kEditor)) {
      EXPECT_EQ(now->record.status, c.status_after);
    }
  }
}

TEST(TransactionManager, AnswersCarryTheRecordAndRefusalsTheirTexts) {
  TransactionManager manager;
  EXPECT_EQ(outcome(manager.open(kEditor, SqlTransactionMode::manual)),
            R"({"protocolVersion":1,"identity":{"editorId":"editor-1","profileId":"profile-1","generation":"generation-1"},)"
            R"("mode":"manual","status":"idle","pendingAction":null,"lastAction":null,"lastResolution":null,"revision":1})");
  // A statement in manual mode starts a begin first.
  EXPECT_EQ(manager.prepare_statement(kEditor)->record.pending_action, Action::begin);
  EXPECT_EQ(outcome(manager.request_control(kEditor, Action::commit)),
            "sql_transaction_invalid_state: That transaction control is not valid for the current transaction state.");
  EXPECT_EQ(outcome(manager.resolve(kEditor, Action::begin, Resolution::uncertain)).find(R"("status":"uncertain")") !=
                std::string::npos,
            true);
  EXPECT_EQ(outcome(manager.prepare_statement(kEditor)),
            "sql_transaction_uncertain: The transaction outcome is uncertain and must be verified before continuing.");
  EXPECT_EQ(outcome(manager.get(SqlTransactionIdentity{"editor-1", "profile-2", "generation-1"})),
            "sql_transaction_identity_mismatch: This transaction belongs to a different editor session or connection "
            "generation.");
  EXPECT_EQ(outcome(manager.get(SqlTransactionIdentity{"editor-9", "profile-1", "generation-1"})),
            "sql_transaction_not_found: This SQL editor session has no transaction state.");
}

TEST(TransactionManager, RevisionGrowsWithChangesOnly) {
  TransactionManager manager;
  ASSERT_EQ(manager.open(kEditor, SqlTransactionMode::auto_commit)->record.revision, 1u);
  EXPECT_EQ(manager.open(kEditor, SqlTransactionMode::auto_commit)->record.revision, 1u);
  EXPECT_EQ(manager.set_mode(kEditor, SqlTransactionMode::auto_commit)->record.revision, 1u);
  EXPECT_EQ(manager.prepare_statement(kEditor)->record.revision, 1u);  // autoCommit and idle: nothing to do
  // A failure reported on an idle autoCommit editor keeps it idle, yet counts as a change.
  auto failed = manager.report_statement_failure(kEditor);
  EXPECT_EQ(failed->record.status, Status::idle);
  EXPECT_EQ(failed->record.revision, 2u);
  EXPECT_EQ(manager.get(kEditor)->record.revision, 2u);
}

TEST(TransactionManager, RecordsGoWithTheirEditorOrTheirGeneration) {
  TransactionManager manager;
  ASSERT_TRUE(manager.open(kEditor, SqlTransactionMode::auto_commit));
  const SqlTransactionIdentity other{"editor-2", "profile-1", "generation-7"};
  ASSERT_TRUE(manager.open(other, SqlTransactionMode::manual));

  // The end of another generation leaves the record alone.
  manager.forget_generation("editor-1", "generation-0");
  EXPECT_TRUE(manager.get(kEditor));
  // A reconnected editor is refused until its old generation ends, then opens afresh.
  const SqlTransactionIdentity reconnected{"editor-1", "profile-1", "generation-2"};
  EXPECT_EQ(refusal(manager.open(reconnected, SqlTransactionMode::auto_commit)), "sql_transaction_identity_mismatch");
  manager.forget_generation("editor-1", "generation-1");
  EXPECT_EQ(refusal(manager.open(reconnected, SqlTransactionMode::auto_commit)), "accepted");

  manager.forget_editor("editor-2");
  EXPECT_EQ(refusal(manager.get(other)), "sql_transaction_not_found");
  EXPECT_EQ(manager.size(), 1u);
}

}  // namespace
}  // namespace ondrel::sql_transactions
