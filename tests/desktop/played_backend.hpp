#pragma once
// A stand-in for the backend behind our page in the real window shell. It answers the page's
// start-up, connection tree and SQL run commands from the answers the page's own tests record,
// and plays the SQL run protocol for each run: numbered rows in batches sent as the shell's
// events, at most three ahead of the page's acknowledgements, then the end message. The window
// tests and the window benchmark drive the page against it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/command_bridge.hpp"
#include "platform/shell.hpp"

namespace ondrel::app::page_driver {

// One of the command answers recorded for the page's own tests (tests/page/fixtures).
inline nlohmann::json recorded_page_answer(const std::filesystem::path& page_fixtures, const std::string& name) {
  std::ifstream in(page_fixtures / name);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// The backend side of one SQL run of `total` numbered rows in batches of `batch` rows.
class PlayedRun {
 public:
  PlayedRun(platform::Shell& shell, std::string job_id, int total, int batch)
      : shell_(shell), job_id_(std::move(job_id)), total_(total), batch_(batch) {}

  void start() { pump(); }

  // Answers whether the sequence was outstanding (a repeated acknowledgement is not).
  bool acknowledge(std::uint64_t sequence) {
    if (outstanding_.erase(sequence) == 0) return false;
    ++acknowledged_;
    pump();
    return true;
  }

  const std::string& job_id() const { return job_id_; }
  int acknowledged() const { return acknowledged_; }
  bool ended() const { return ended_; }
  // Whether every batch went out as an event the shell took.
  bool delivered() const { return delivered_; }

 private:
  void pump() {
    using nlohmann::json;
    while (outstanding_.size() < 3 && sent_ < total_) {
      const int count = std::min(batch_, total_ - sent_);
      ++sequence_;
      outstanding_.insert(sequence_);
      json head = {{"protocolVersion", 2}, {"jobId", job_id_}, {"generation", "gen-1"}, {"statementId", "s1"},
                   {"resultSetId", "s1:result-1"}, {"sequence", sequence_}, {"rowOffset", sent_},
                   {"startOffset", 0}, {"endOffset", 41}, {"columns", {"generate_series"}},
                   {"columnMetadata", {{{"name", "generate_series"}, {"databaseType", "int4"}, {"typeOid", 23},
                                        {"nullable", nullptr}}}}};
      // The rows are written as text, as the backend writes them: building them as JSON values
      // would make the stand-in, not the page, the cost that the window benchmark measures.
      std::string batch = head.dump();
      batch.pop_back();
      batch += R"(,"values":[)";
      for (int i = 0; i < count; ++i) {
        if (i > 0) batch += ',';
        batch += R"([{"kind":"number","value":")" + std::to_string(sent_ + i + 1) + R"("}])";
      }
      batch += "]}";
      delivered_ = shell_.emit("sql-query-batch", batch).has_value() && delivered_;
      sent_ += count;
    }
    if (sent_ == total_ && outstanding_.empty() && !ended_) {
      ended_ = true;
      const json statement = {{"statementId", "s1"}, {"startOffset", 0}, {"endOffset", 41}, {"status", "completed"},
                              {"elapsedMs", 5}, {"rowsAffected", nullptr}, {"columns", {"generate_series"}},
                              {"rows", json::array()}, {"resultSets", json::array()}, {"notices", json::array()},
                              {"message", nullptr}};
      const json end = {{"protocolVersion", 2}, {"jobId", job_id_}, {"generation", "gen-1"}, {"sequence", sequence_ + 1},
                        {"elapsedMs", 9}, {"statements", {statement}}, {"rowLimitReached", false},
                        {"rowLimitStoppedOnServer", false}};
      delivered_ = shell_.emit("sql-query-complete", end.dump()).has_value() && delivered_;
    }
  }

  platform::Shell& shell_;
  std::string job_id_;
  int total_;
  int batch_;
  int sent_ = 0;
  std::uint64_t sequence_ = 0;
  int acknowledged_ = 0;
  std::set<std::uint64_t> outstanding_;
  bool ended_ = false;
  bool delivered_ = true;
};

// The commands the page needs for its connection tree and SQL runs, answered as the dispatcher
// does: a known command given arguments it cannot decode answers an argument error, an unknown one
// is left to the shell, which answers "not found". Each start_sql_query plays a new run.
class PlayedBackend {
 public:
  PlayedBackend(platform::Shell& shell, const std::filesystem::path& page_fixtures, int rows, int batch)
      : shell_(shell),
        tree_(recorded_page_answer(page_fixtures, "connection_tree.json")),
        plan_(recorded_page_answer(page_fixtures, "plans.json")["select"]),
        rows_(rows),
        batch_(batch) {}

  // Installs the backend as the shell's command handler; the backend must outlive the shell's use of it.
  void install() {
    shell_.set_command_handler(make_command_bridge(
        shell_, [this](const platform::BridgeCall& call, platform::BridgeReply& reply) { return answer(call, reply); }));
  }

  const nlohmann::json& tree() const { return tree_; }
  // The request of the last prepare_sql.
  const nlohmann::json& prepared() const { return prepared_; }
  // The run the last start_sql_query began.
  const std::optional<PlayedRun>& run() const { return run_; }
  // Acknowledgements of batches that were not outstanding (repeated, or of another run).
  int stray_acknowledgements() const { return stray_acks_; }
  int runs_started() const { return runs_started_; }

 private:
  bool answer(const platform::BridgeCall& call, platform::BridgeReply& reply) {
    static const std::set<std::string> known = {
        "reveal_main_window", "get_secure_storage_status", "load_settings", "list_connection_tree",
        "create_workspace", "update_workspace", "reorder_workspaces", "delete_workspace", "move_connection_profile",
        "update_connection_profile_details", "delete_connection_profile", "prepare_sql", "start_sql_query",
        "ack_sql_query_batch", "cancel_sql"};
    if (!known.contains(call.command)) return false;
    const auto args = nlohmann::json::parse(call.args_json);
    if (args.contains("__probe__")) {
      reply.reject_text("invalid args `request` for command `" + call.command + "`");
    } else if (call.command == "reveal_main_window") {
      auto shown = shell_.show("main");
      shown ? reply.resolve("null") : reply.reject_text(shown.error());
    } else if (call.command == "get_secure_storage_status") {
      reply.resolve("\"bootstrap\"");
    } else if (call.command == "load_settings") {
      reply.resolve("{}");
    } else if (call.command == "prepare_sql") {
      prepared_ = args["request"];
      reply.resolve(plan_.dump());
    } else if (call.command == "start_sql_query") {
      const std::string job = "job-" + std::to_string(++runs_started_);
      run_.emplace(shell_, job, rows_, batch_);
      // The first batches go out before the answer, as the backend's job may send them.
      run_->start();
      const nlohmann::json started = {{"protocolVersion", 2}, {"jobId", job}, {"generation", "gen-1"},
                                      {"editorId", prepared_.value("editorId", "")},
                                      {"profileId", prepared_.value("profileId", "")}};
      reply.resolve(started.dump());
    } else if (call.command == "ack_sql_query_batch") {
      const auto& request = args["request"];
      const bool mine = run_ && request.value("jobId", "") == run_->job_id();
      if (!mine || !run_->acknowledge(request["sequence"].get<std::uint64_t>())) ++stray_acks_;
      reply.resolve("null");
    } else if (call.command == "cancel_sql") {
      reply.resolve(R"({"running":false})");
    } else {
      // The connection tree's commands all answer the tree.
      reply.resolve(tree_.dump());
    }
    return true;
  }

  platform::Shell& shell_;
  nlohmann::json tree_;
  nlohmann::json plan_;
  int rows_;
  int batch_;
  nlohmann::json prepared_;
  std::optional<PlayedRun> run_;
  int stray_acks_ = 0;
  int runs_started_ = 0;
};

}  // namespace ondrel::app::page_driver
