#pragma once
// The command catalogue: every command the page can call, with its kind, its parameters in
// declaration order (JSON arguments, then state objects, then the application handle and the
// calling window) and the error record it answers. Sorted by name length, then name, so that the
// dispatcher compares only names of the same length. A constant, so that the bindings are checked
// against it when they are compiled (command_binding.hpp). Each translation unit that includes it
// has its own copy: g++ with -fsanitize=undefined cannot fold the null checks of an inline (weak)
// variable's address in a constant expression.

#include <cstddef>
#include <iterator>
#include <string_view>

#include "commands/dispatch/command_catalogue.hpp"

namespace ondrel::commands {
namespace {
namespace catalogue_entries {

using K = CommandKind;
using E = ErrorRecord;
using S = StateObject;
constexpr ParamSpec arg(std::string_view key, std::string_view record = {}) { return {key, ParamSource::json, false, record, S::none}; }
constexpr ParamSpec opt(std::string_view key, std::string_view record = {}) { return {key, ParamSource::json, true, record, S::none}; }
constexpr ParamSpec channel(std::string_view key, bool optional) { return {key, ParamSource::channel, optional, {}, S::none}; }
constexpr ParamSpec state(S object) { return {state_parameter_name(object), ParamSource::state, false, {}, object}; }
constexpr ParamSpec app() { return {"app", ParamSource::app, false, {}, S::none}; }
constexpr ParamSpec window() { return {"window", ParamSource::window, false, {}, S::none}; }

constexpr ParamSpec p_cancel_sql[] = {arg("request", "CancelSqlRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_open_files[] = {app()};
constexpr ParamSpec p_run_import[] = {arg("plan", "ImportPlan"), opt("fixedRows"), state(S::ProfileStoreState), state(S::ImportState), app()};
constexpr ParamSpec p_journal_run[] = {arg("profileId"), arg("runId"), state(S::ProfileStoreState)};
constexpr ParamSpec p_prepare_sql[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_undo_import[] = {arg("importId"), state(S::ProfileStoreState), state(S::ImportState), app()};
constexpr ParamSpec p_watch_probe[] = {arg("profileId"), state(S::ConnectionManager)};
constexpr ParamSpec p_abort_export[] = {arg("jobId"), app()};
constexpr ParamSpec p_accept_drift[] = {arg("workspaceId"), arg("appGroup"), arg("objectKey"), arg("valuesHash"), app()};
constexpr ParamSpec p_begin_export[] = {arg("request", "BeginExportRequest"), state(S::DataExportJobs)};
constexpr ParamSpec p_check_import[] = {arg("plan", "ImportPlan"), state(S::ProfileStoreState), state(S::ImportState), app()};
constexpr ParamSpec p_close_import[] = {arg("importId"), state(S::ImportState)};
constexpr ParamSpec p_journal_kept[] = {state(S::ProfileStoreState)};
constexpr ParamSpec p_journal_list[] = {arg("profileId"), opt("before"), opt("limit"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_journal_rows[] = {arg("entryId"), arg("offset"), arg("limit"), state(S::ProfileStoreState)};
constexpr ParamSpec p_record_usage[] = {arg("day"), arg("feature"), arg("event"), opt("props"), app()};
constexpr ParamSpec p_start_backup[] = {arg("request", "BackupRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::BackupJobs), app()};
constexpr ParamSpec p_stop_fix_run[] = {arg("tabId"), state(S::FixRuns)};
constexpr ParamSpec p_watch_schema[] = {arg("profileId"), arg("schemaName"), app()};
constexpr ParamSpec p_cancel_import[] = {arg("importId"), state(S::ImportState)};
constexpr ParamSpec p_entra_sign_in[] = {arg("engine"), arg("tenant"), app()};
constexpr ParamSpec p_finish_export[] = {arg("jobId"), arg("sequence"), arg("rows"), state(S::DataExportJobs), app()};
constexpr ParamSpec p_get_repo_link[] = {arg("profileId"), state(S::ProfileStoreState)};
constexpr ParamSpec p_journal_entry[] = {arg("entryId"), state(S::ProfileStoreState)};
constexpr ParamSpec p_load_settings[] = {app()};
constexpr ParamSpec p_open_sql_file[] = {arg("request", "OpenSqlFileRequest"), app()};
constexpr ParamSpec p_preview_write[] = {arg("profileId"), opt("editorId"), arg("sql"), opt("defaultSchema"), opt("previewId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_recorder_stop[] = {arg("recordingId"), opt("name"), opt("stepName"), state(S::RecorderSessions), app()};
constexpr ParamSpec p_recording_get[] = {arg("profileId"), opt("recordingId"), app()};
constexpr ParamSpec p_save_sql_file[] = {arg("request", "SaveSqlFileRequest"), app()};
constexpr ParamSpec p_start_fix_run[] = {arg("tabId"), arg("profileId"), opt("agent"), app()};
constexpr ParamSpec p_start_restore[] = {arg("request", "RestoreRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::BackupJobs), app()};
constexpr ParamSpec p_stop_terminal[] = {arg("sessionId"), app()};
constexpr ParamSpec p_view_as_query[] = {arg("profileId"), arg("persona", "ViewAsPersona"), arg("sql"), opt("limit"), state(S::ProfileStoreState), state(S::ViewAsConnections), app()};
constexpr ParamSpec p_view_as_roles[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ViewAsConnections)};
constexpr ParamSpec p_add_agent_rule[] = {arg("profileId"), arg("text"), app()};
constexpr ParamSpec p_entra_sign_out[] = {arg("tenant"), arg("account")};
constexpr ParamSpec p_forecast_locks[] = {arg("request", "ForecastLocksRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_journal_forget[] = {arg("entryId"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_journal_revert[] = {arg("entryId"), arg("onChanged", "RevertOnChanged"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_list_sql_files[] = {arg("rootId"), app()};
constexpr ParamSpec p_list_sql_roots[] = {arg("workspaceId"), app()};
constexpr ParamSpec p_prepare_backup[] = {arg("profileId"), state(S::ProfileStoreState), state(S::BackupJobs)};
constexpr ParamSpec p_preview_backup[] = {arg("request", "BackupRequest"), app()};
constexpr ParamSpec p_read_watch_log[] = {arg("watchId"), opt("since"), opt("limit"), app()};
constexpr ParamSpec p_recorder_start[] = {arg("profileId"), state(S::ProfileStoreState), state(S::RecorderSessions), app()};
constexpr ParamSpec p_reset_settings[] = {app()};
constexpr ParamSpec p_set_agent_note[] = {arg("profileId"), arg("schemaName"), arg("objectName"), opt("columnName"), arg("text"), app()};
constexpr ParamSpec p_set_usage_plan[] = {arg("day"), arg("plan"), app()};
constexpr ParamSpec p_start_terminal[] = {arg("cols"), arg("rows"), arg("launch"), app()};
constexpr ParamSpec p_test_index_set[] = {arg("request", "IndexSetRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_trash_sql_file[] = {arg("request", "SqlFileActionRequest"), app()};
constexpr ParamSpec p_write_terminal[] = {arg("sessionId"), arg("data"), state(S::TerminalManager)};
constexpr ParamSpec p_apply_data_sync[] = {arg("request", "DataSyncRequest"), state(S::ProfileStoreState), state(S::DataCompareState), app()};
constexpr ParamSpec p_attach_sql_root[] = {arg("request", "AttachSqlRootRequest"), app()};
constexpr ParamSpec p_create_sql_file[] = {arg("request", "CreateSqlFileRequest"), app()};
constexpr ParamSpec p_export_sql_file[] = {arg("request", "ExportSqlFileRequest"), app()};
constexpr ParamSpec p_get_system_info[] = {app()};
constexpr ParamSpec p_list_fix_agents[] = {app()};
constexpr ParamSpec p_preview_restore[] = {arg("request", "RestoreRequest"), app()};
constexpr ParamSpec p_read_repo_files[] = {arg("profileId"), arg("paths"), state(S::ProfileStoreState)};
constexpr ParamSpec p_recorder_cancel[] = {arg("recordingId"), arg("keepPartial"), state(S::RecorderSessions), app()};
constexpr ParamSpec p_recordings_list[] = {arg("profileId"), app()};
constexpr ParamSpec p_rename_sql_file[] = {arg("request", "SqlFileActionRequest"), app()};
constexpr ParamSpec p_resize_terminal[] = {arg("sessionId"), arg("cols"), arg("rows"), state(S::TerminalManager)};
constexpr ParamSpec p_reveal_logs_dir[] = {app()};
constexpr ParamSpec p_set_agent_masks[] = {arg("profileId"), arg("columns", "AgentMaskColumn"), arg("treatment"), app()};
constexpr ParamSpec p_set_native_menu[] = {arg("model", "NativeMenuModel"), app()};
constexpr ParamSpec p_start_sql_query[] = {arg("request", "ExecuteSqlRequest"), channel("channel", true), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_update_settings[] = {arg("settings"), app()};
constexpr ParamSpec p_view_as_explain[] = {arg("profileId"), arg("persona", "ViewAsPersona"), arg("schemaName"), arg("tableName"), arg("rowIds"), state(S::ProfileStoreState), state(S::ViewAsConnections)};
constexpr ParamSpec p_view_as_preview[] = {arg("profileId"), arg("persona", "ViewAsPersona"), arg("schemaName"), arg("tableName"), arg("offset"), arg("searchQuery"), opt("sort"), opt("sorts"), opt("pageSize"), opt("keylessSorted"), arg("showHidden"), state(S::ProfileStoreState), state(S::ViewAsConnections)};
constexpr ParamSpec p_append_watch_log[] = {arg("entries", "WatchLogEntry"), app()};
constexpr ParamSpec p_count_table_rows[] = {arg("profileId"), arg("schemaName"), arg("tableName"), arg("searchQuery"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_create_workspace[] = {arg("request", "WorkspaceMutationRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_delete_workspace[] = {arg("workspaceId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_get_app_data_dir[] = {app()};
constexpr ParamSpec p_get_usage_report[] = {arg("day"), app()};
constexpr ParamSpec p_journal_undo_sql[] = {arg("entryId"), state(S::ProfileStoreState)};
constexpr ParamSpec p_link_repo_folder[] = {arg("profileId"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_list_agent_masks[] = {opt("profileId"), app()};
constexpr ParamSpec p_list_agent_notes[] = {arg("profileId"), arg("schemaName"), arg("objectName"), app()};
constexpr ParamSpec p_list_agent_rules[] = {arg("profileId"), app()};
constexpr ParamSpec p_list_backup_jobs[] = {state(S::BackupJobs)};
constexpr ParamSpec p_list_drift_rules[] = {arg("workspaceId"), arg("appGroup"), app()};
constexpr ParamSpec p_list_export_jobs[] = {state(S::DataExportJobs)};
constexpr ParamSpec p_list_sql_library[] = {app()};
constexpr ParamSpec p_move_environment[] = {arg("environmentId"), arg("workspaceId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_pick_import_file[] = {app()};
constexpr ParamSpec p_recording_delete[] = {arg("recordingId"), app()};
constexpr ParamSpec p_recording_rename[] = {arg("recordingId"), opt("step"), opt("name"), app()};
constexpr ParamSpec p_restart_terminal[] = {arg("sessionId"), arg("cols"), arg("rows"), arg("launch"), app()};
constexpr ParamSpec p_run_custom_shell[] = {arg("request", "RunCustomShellRequest"), state(S::CustomCommandRuns), app()};
constexpr ParamSpec p_run_data_compare[] = {arg("request", "DataCompareRequest"), state(S::ProfileStoreState), state(S::DataCompareState), app()};
constexpr ParamSpec p_scan_agent_masks[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_set_agent_access[] = {arg("profileId"), arg("access"), opt("confirmName"), app()};
constexpr ParamSpec p_set_window_title[] = {arg("title"), arg("edited"), window()};
constexpr ParamSpec p_update_workspace[] = {arg("workspaceId"), arg("request", "WorkspaceMutationRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_workload_capture[] = {arg("profileId"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_workload_history[] = {arg("profileId"), opt("days"), app()};
constexpr ParamSpec p_write_repo_files[] = {arg("profileId"), arg("files", "RepoFileWrite"), state(S::ProfileStoreState)};
constexpr ParamSpec p_apply_table_edits[] = {arg("changes", "ApplyTableEditsRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_cancel_backup_job[] = {arg("jobId"), state(S::BackupJobs)};
constexpr ParamSpec p_cancel_query_plan[] = {arg("request", "CancelQueryPlanRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_close_application[] = {state(S::ConnectionManager), app()};
constexpr ParamSpec p_open_external_url[] = {arg("url"), app()};
constexpr ParamSpec p_recorder_snapshot[] = {arg("recordingId"), arg("mark"), opt("stepName"), state(S::RecorderSessions), app()};
constexpr ParamSpec p_remove_agent_rule[] = {arg("profileId"), arg("id"), app()};
constexpr ParamSpec p_remove_drift_rule[] = {arg("id"), app()};
constexpr ParamSpec p_run_index_advisor[] = {arg("request", "IndexAdvisorRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::IndexAdvisorRuns), app()};
constexpr ParamSpec p_run_schema_design[] = {arg("request", "RunSchemaDesignRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_save_pinned_watch[] = {arg("draft", "PinnedWatchDraft"), app()};
constexpr ParamSpec p_save_sql_document[] = {arg("request", "SaveSqlDocumentRequest"), app()};
constexpr ParamSpec p_set_agent_analyze[] = {arg("profileId"), arg("enabled"), app()};
constexpr ParamSpec p_start_ai_sql_edit[] = {arg("request", "StartAiSqlEditRequest"), state(S::AiRuntime), state(S::ConnectionManager)};
constexpr ParamSpec p_update_agent_rule[] = {arg("profileId"), arg("id"), arg("text"), app()};
constexpr ParamSpec p_apply_index_change[] = {arg("request", "IndexChangeRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::IndexAdvisorRuns)};
constexpr ParamSpec p_capture_query_plan[] = {arg("request", "CaptureQueryPlanRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_choose_backup_path[] = {arg("mode"), opt("path"), opt("extensions"), app()};
constexpr ParamSpec p_choose_export_path[] = {arg("format"), opt("path"), app()};
constexpr ParamSpec p_close_data_compare[] = {arg("compareId"), state(S::DataCompareState)};
constexpr ParamSpec p_duplicate_sql_file[] = {arg("request", "SqlFileActionRequest"), app()};
constexpr ParamSpec p_import_connections[] = {arg("request", "ImportConnectionsRequest"), state(S::ConnectionImportState), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::SecureStorageManager)};
constexpr ParamSpec p_install_app_update[] = {arg("downloadRid"), state(S::ConnectionManager)};
constexpr ParamSpec p_list_agent_clients[] = {app()};
constexpr ParamSpec p_list_query_history[] = {opt("profileId"), app()};
constexpr ParamSpec p_load_schema_design[] = {arg("id"), app()};
constexpr ParamSpec p_read_user_snippets[] = {app()};
constexpr ParamSpec p_reorder_workspaces[] = {arg("workspaceIds"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_reveal_backup_file[] = {arg("jobId"), app()};
constexpr ParamSpec p_reveal_export_file[] = {arg("jobId"), app()};
constexpr ParamSpec p_reveal_main_window[] = {opt("failure"), state(S::WindowReveal), state(S::LaunchState), state(S::CrashReporting), window()};
constexpr ParamSpec p_save_mysql_profile[] = {arg("request", "SavePostgresProfileRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::SecureStorageManager)};
constexpr ParamSpec p_save_schema_design[] = {arg("request", "SaveSchemaDesignRequest"), app()};
constexpr ParamSpec p_set_agent_firewall[] = {arg("rules", "AgentFirewall"), app()};
constexpr ParamSpec p_set_agent_tool_set[] = {arg("clientId"), arg("toolSet"), app()};
constexpr ParamSpec p_set_title_bar_zoom[] = {arg("zoom"), window()};
constexpr ParamSpec p_start_query_export[] = {arg("request", "StartQueryExportRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::DataExportJobs), app()};
constexpr ParamSpec p_trust_ssh_host_key[] = {arg("host"), arg("port"), arg("fingerprint"), app()};
constexpr ParamSpec p_unlink_repo_folder[] = {arg("profileId"), app()};
constexpr ParamSpec p_watch_row_versions[] = {arg("profileId"), arg("schemaName"), arg("tableName"), arg("keys", "TableRowIdentity"), state(S::ConnectionManager)};
constexpr ParamSpec p_write_export_batch[] = {arg("jobId"), arg("sequence"), arg("rows"), state(S::DataExportJobs), app()};
constexpr ParamSpec p_abort_result_export[] = {arg("rid")};
constexpr ParamSpec p_ack_sql_query_batch[] = {arg("request", "AckSqlQueryBatchRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_begin_result_export[] = {arg("format"), opt("encoding"), app()};
constexpr ParamSpec p_cancel_custom_shell[] = {arg("runId"), state(S::CustomCommandRuns)};
constexpr ParamSpec p_cancel_data_compare[] = {arg("compareId"), state(S::DataCompareState)};
constexpr ParamSpec p_cancel_index_change[] = {arg("runId"), state(S::IndexAdvisorRuns)};
constexpr ParamSpec p_cancel_query_export[] = {arg("jobId"), state(S::DataExportJobs)};
constexpr ParamSpec p_check_schema_design[] = {arg("request", "SchemaDesignCheckRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_clear_query_history[] = {arg("profileId"), app()};
constexpr ParamSpec p_count_postgres_rows[] = {arg("profileId"), arg("requests", "PostgresRowCountRequest"), arg("limit"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_data_compare_script[] = {arg("request", "DataSyncRequest"), app()};
constexpr ParamSpec p_delete_pinned_watch[] = {arg("id"), app()};
constexpr ParamSpec p_download_app_update[] = {arg("updateRid"), channel("onEvent", false)};
constexpr ParamSpec p_forecast_locks_live[] = {arg("request", "ForecastLocksLiveRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_forget_ssh_host_key[] = {arg("host"), arg("port"), app()};
constexpr ParamSpec p_get_release_details[] = {arg("version")};
constexpr ParamSpec p_inspect_import_file[] = {arg("path"), opt("delimiter"), opt("encoding")};
constexpr ParamSpec p_journal_forget_kept[] = {opt("profileId"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_journal_revert_many[] = {arg("entryIds"), arg("onChanged", "RevertOnChanged"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_journal_revert_plan[] = {arg("entryId"), state(S::ProfileStoreState)};
constexpr ParamSpec p_list_agent_activity[] = {arg("since"), app()};
constexpr ParamSpec p_list_pinned_watches[] = {app()};
constexpr ParamSpec p_list_schema_designs[] = {opt("profileId"), app()};
constexpr ParamSpec p_list_schema_history[] = {arg("request", "ListSchemaHistoryRequest"), app()};
constexpr ParamSpec p_load_agent_proposal[] = {arg("id"), app()};
constexpr ParamSpec p_load_schema_diagram[] = {arg("workspaceId"), arg("profileId"), arg("schemaName"), opt("requestId"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_probe_brief_orphans[] = {arg("workspaceId"), arg("profileId"), arg("candidates", "BriefOrphanCandidate"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_read_import_rejects[] = {arg("importId"), arg("offset"), arg("limit"), opt("column"), state(S::ImportState)};
constexpr ParamSpec p_remove_agent_client[] = {arg("clientId"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_restart_application[] = {state(S::ConnectionManager), app()};
constexpr ParamSpec p_reveal_app_data_dir[] = {app()};
constexpr ParamSpec p_save_custom_command[] = {arg("fileName"), arg("content"), app()};
constexpr ParamSpec p_save_diagram_export[] = {arg("format"), arg("fileName"), arg("contents"), app()};
constexpr ParamSpec p_save_duckdb_profile[] = {arg("request", "SaveSqliteProfileRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::SecureStorageManager)};
constexpr ParamSpec p_save_sqlite_profile[] = {arg("request", "SaveSqliteProfileRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::SecureStorageManager)};
constexpr ParamSpec p_set_connection_lock[] = {arg("profileId"), arg("locked"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_suggest_backup_path[] = {arg("fileName"), app()};
constexpr ParamSpec p_suggest_export_path[] = {arg("fileName"), arg("format"), app()};
constexpr ParamSpec p_write_result_export[] = {arg("rid"), arg("sequence"), arg("chunk")};
constexpr ParamSpec p_cancel_index_advisor[] = {arg("runId"), state(S::IndexAdvisorRuns)};
constexpr ParamSpec p_cancel_preview_write[] = {arg("previewId")};
constexpr ParamSpec p_cloud_sign_in_status[] = {arg("request", "CloudAuthStatusRequest")};
constexpr ParamSpec p_commit_result_export[] = {arg("rid"), arg("sequence"), arg("bytes")};
constexpr ParamSpec p_create_schema_design[] = {arg("request"), app()};
constexpr ParamSpec p_delete_schema_design[] = {arg("id"), app()};
constexpr ParamSpec p_inspect_restore_file[] = {arg("profileId"), arg("path"), app()};
constexpr ParamSpec p_install_agent_client[] = {arg("kind"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_is_background_launch[] = {state(S::LaunchState)};
constexpr ParamSpec p_list_agent_firewalls[] = {app()};
constexpr ParamSpec p_list_agent_proposals[] = {app()};
constexpr ParamSpec p_list_connection_tree[] = {state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_custom_commands[] = {app()};
constexpr ParamSpec p_list_mysql_databases[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_list_postgres_tables[] = {arg("profileId"), arg("refresh"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_schema_snapshot[] = {arg("id"), app()};
constexpr ParamSpec p_open_sql_transaction[] = {arg("request", "OpenSqlTransactionRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_pending_ssh_host_key[] = {arg("host"), arg("port")};
constexpr ParamSpec p_pick_sql_save_folder[] = {app()};
constexpr ParamSpec p_reset_secure_storage[] = {app()};
constexpr ParamSpec p_save_mariadb_profile[] = {arg("request", "SavePostgresProfileRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::SecureStorageManager)};
constexpr ParamSpec p_save_view_as_persona[] = {arg("draft", "ViewAsPersonaDraft"), app()};
constexpr ParamSpec p_write_import_rejects[] = {arg("importId"), opt("fileName"), state(S::ImportState), app()};
constexpr ParamSpec p_begin_sql_transaction[] = {arg("request", "SqlTransactionIdentityRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_connect_saved_profile[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_delete_agent_proposal[] = {arg("id"), app()};
constexpr ParamSpec p_delete_custom_command[] = {arg("fileName"), app()};
constexpr ParamSpec p_delete_schema_history[] = {arg("profileId"), opt("schemaName"), app()};
constexpr ParamSpec p_describe_data_compare[] = {arg("request", "DataComparePairRequest"), state(S::ProfileStoreState)};
constexpr ParamSpec p_estimate_query_export[] = {arg("profileId"), arg("sql"), opt("defaultSchema"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_export_agent_activity[] = {arg("format"), arg("filter", "AgentActivityFilter"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_generate_schema_types[] = {arg("profileId"), arg("connectionName"), arg("schemaName"), opt("tables"), arg("target"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_inspect_postgres_cell[] = {arg("request", "InspectPostgresCellRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_schema_snapshots[] = {arg("profileId"), opt("schemaName"), app()};
constexpr ParamSpec p_list_view_as_personas[] = {arg("profileId"), app()};
constexpr ParamSpec p_load_catalog_snapshot[] = {arg("profileId"), app()};
constexpr ParamSpec p_read_sql_library_file[] = {arg("fileName"), app()};
constexpr ParamSpec p_recorder_availability[] = {arg("profileId"), state(S::ProfileStoreState)};
constexpr ParamSpec p_sample_postgres_index[] = {arg("request", "PostgresIndexRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_save_catalog_snapshot[] = {arg("request", "SaveCatalogSnapshotRequest"), app()};
constexpr ParamSpec p_save_postgres_profile[] = {arg("request", "SavePostgresProfileRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::SecureStorageManager)};
constexpr ParamSpec p_save_scheduled_export[] = {arg("draft", "ScheduledExportDraft"), app()};
constexpr ParamSpec p_scheduled_export_runs[] = {arg("id"), app()};
constexpr ParamSpec p_server_activity_close[] = {arg("request", "ServerActivityRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_set_profile_app_group[] = {arg("profileId"), opt("appGroup"), app()};
constexpr ParamSpec p_test_mysql_connection[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_touch_view_as_persona[] = {arg("id"), app()};
constexpr ParamSpec p_approve_agent_proposal[] = {arg("id"), arg("sql"), app()};
constexpr ParamSpec p_capture_schema_history[] = {arg("request", "CaptureSchemaHistoryRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_commit_sql_transaction[] = {arg("request", "SqlTransactionIdentityRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_create_schema_snapshot[] = {arg("request", "CreateSchemaSnapshotRequest"), app()};
constexpr ParamSpec p_delete_schema_snapshot[] = {arg("id"), app()};
constexpr ParamSpec p_delete_view_as_persona[] = {arg("id"), app()};
constexpr ParamSpec p_describe_import_target[] = {arg("target", "ImportTarget"), state(S::ProfileStoreState)};
constexpr ParamSpec p_discard_agent_proposal[] = {arg("id"), app()};
constexpr ParamSpec p_entra_open_device_page[] = {arg("url"), app()};
constexpr ParamSpec p_get_editor_transaction[] = {arg("request", "GetSqlEditorTransactionRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_get_settings_file_path[] = {app()};
constexpr ParamSpec p_inspect_postgres_table[] = {arg("profileId"), arg("schemaName"), arg("tableName"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_agent_connections[] = {app()};
constexpr ParamSpec p_list_mariadb_databases[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_list_scheduled_exports[] = {app()};
constexpr ParamSpec p_preview_postgres_table[] = {arg("profileId"), arg("schemaName"), arg("tableName"), arg("offset"), arg("searchQuery"), opt("sort"), opt("sorts"), opt("pageSize"), opt("keylessSorted"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_read_data_compare_rows[] = {arg("compareId"), opt("kind", "DataDiffKind"), arg("offset"), arg("limit"), state(S::DataCompareState)};
constexpr ParamSpec p_release_sqlite_editors[] = {arg("editorIds"), state(S::ConnectionManager)};
constexpr ParamSpec p_rename_schema_snapshot[] = {arg("id"), arg("label"), app()};
constexpr ParamSpec p_save_sqlserver_profile[] = {arg("request", "SavePostgresProfileRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::SecureStorageManager)};
constexpr ParamSpec p_send_test_crash_report[] = {state(S::CrashReporting)};
constexpr ParamSpec p_server_activity_signal[] = {arg("request", "ServerActivitySignalRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_test_duckdb_connection[] = {arg("request", "SqliteConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_test_sqlite_connection[] = {arg("request", "SqliteConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_view_as_supabase_users[] = {arg("profileId"), arg("search"), state(S::ProfileStoreState), state(S::ViewAsConnections)};
constexpr ParamSpec p_activate_secure_storage[] = {app()};
constexpr ParamSpec p_clear_catalog_snapshots[] = {app()};
constexpr ParamSpec p_delete_catalog_snapshot[] = {arg("profileId"), app()};
constexpr ParamSpec p_delete_scheduled_export[] = {arg("id"), app()};
constexpr ParamSpec p_entra_start_device_code[] = {arg("engine"), arg("tenant")};
constexpr ParamSpec p_get_usage_counts_status[] = {state(S::UsageCounts)};
constexpr ParamSpec p_list_postgres_databases[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_type_page[] = {arg("request", "PostgresObjectPageRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_view_page[] = {arg("request", "PostgresViewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_schema_brief_stats[] = {arg("workspaceId"), arg("profileId"), arg("schemaName"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_move_connection_profile[] = {arg("profileId"), arg("workspaceId"), opt("environmentId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_open_agent_activity_sql[] = {arg("profileId"), arg("sql"), app()};
constexpr ParamSpec p_open_user_snippets_file[] = {app()};
constexpr ParamSpec p_peek_editor_transaction[] = {arg("request", "GetSqlEditorTransactionRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_profile_postgres_column[] = {arg("profileId"), arg("schemaName"), arg("tableName"), arg("columnName"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_resolve_sql_transaction[] = {arg("request", "ResolveSqlTransactionRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_run_schema_design_safer[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_test_mariadb_connection[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_copy_agent_client_config[] = {arg("kind"), app()};
constexpr ParamSpec p_disconnect_saved_profile[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_data_compare_tables[] = {arg("profileId"), opt("prefer"), state(S::ProfileStoreState)};
constexpr ParamSpec p_list_postgres_completion[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_sqlserver_databases[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_load_agent_data_proposal[] = {arg("id"), app()};
constexpr ParamSpec p_load_postgres_extensions[] = {arg("request", "PostgresConnectionOverviewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_index_page[] = {arg("request", "PostgresIndexRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_partitions[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_workspace_sql_draft[] = {arg("workspaceId"), app()};
constexpr ParamSpec p_load_workspace_tab_state[] = {arg("workspaceId"), app()};
constexpr ParamSpec p_rename_drift_rules_group[] = {arg("workspaceId"), arg("from"), arg("to"), app()};
constexpr ParamSpec p_rollback_sql_transaction[] = {arg("request", "SqlTransactionIdentityRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_run_scheduled_export_now[] = {arg("id"), app()};
constexpr ParamSpec p_save_workspace_tab_state[] = {arg("workspaceId"), arg("version"), arg("payloadJson"), app()};
constexpr ParamSpec p_scheduled_export_command[] = {arg("id"), app()};
constexpr ParamSpec p_send_back_agent_proposal[] = {arg("id"), arg("note"), opt("saveAsRule"), app()};
constexpr ParamSpec p_server_activity_snapshot[] = {arg("request", "ServerActivityRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_set_crash_report_consent[] = {arg("consent"), app()};
constexpr ParamSpec p_set_sql_transaction_mode[] = {arg("request", "SetSqlTransactionModeRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_set_usage_counts_enabled[] = {arg("enabled"), app()};
constexpr ParamSpec p_sqlserver_agent_overview[] = {arg("request", "SqlServerAdminRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_test_postgres_connection[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_apply_agent_data_proposal[] = {arg("id"), arg("revision"), arg("expectedRows"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_count_postgres_enum_usage[] = {arg("request", "PostgresObjectPageRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_delete_connection_profile[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager), state(S::MaskKeys)};
constexpr ParamSpec p_discard_connection_import[] = {state(S::ConnectionImportState)};
constexpr ParamSpec p_get_secure_storage_status[] = {app()};
constexpr ParamSpec p_get_sql_transaction_state[] = {arg("request", "SqlTransactionIdentityRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_journal_latest_revertable[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_latest_schema_checks[] = {arg("profileIds"), app()};
constexpr ParamSpec p_list_schema_history_since[] = {arg("since"), app()};
constexpr ParamSpec p_sqlserver_start_agent_job[] = {arg("request", "SqlAgentJobRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_sqlserver_windows_account[] = {state(S::ConnectionManager)};
constexpr ParamSpec p_test_sqlserver_connection[] = {arg("request", "PostgresConnectionRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_cancel_schema_design_safer[] = {arg("runId"), state(S::ConnectionManager)};
constexpr ParamSpec p_control_editor_transaction[] = {arg("request", "ControlSqlEditorTransactionRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_delete_agent_data_proposal[] = {arg("id"), app()};
constexpr ParamSpec p_get_crash_reporting_status[] = {state(S::CrashReporting)};
constexpr ParamSpec p_get_last_sent_usage_report[] = {state(S::UsageCounts)};
constexpr ParamSpec p_load_postgres_table_access[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_mark_schema_design_applied[] = {arg("request", "MarkSchemaDesignAppliedRequest"), app()};
constexpr ParamSpec p_pick_env_connection_import[] = {arg("scanId"), state(S::ConnectionImportState)};
constexpr ParamSpec p_revalidate_sql_transaction[] = {arg("request", "RevalidateSqlTransactionRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_send_crash_report_envelope[] = {arg("envelope"), state(S::CrashReporting)};
constexpr ParamSpec p_set_schema_history_profile[] = {arg("profileId"), arg("enabled"), arg("watched"), app()};
constexpr ParamSpec p_sqlserver_agent_job_detail[] = {arg("request", "SqlAgentJobRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_sqlserver_poll_live_events[] = {arg("request", "LiveEventsRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_sqlserver_stop_live_events[] = {arg("request", "LiveEventsRequest"), state(S::ConnectionManager)};
constexpr ParamSpec p_take_pending_open_requests[] = {app()};
constexpr ParamSpec p_agent_proposal_bridge_ready[] = {state(S::ProposalBridge)};
constexpr ParamSpec p_auto_connect_saved_profiles[] = {state(S::ProfileStoreState), state(S::ConnectionManager), state(S::EarlyAutoConnect), app()};
constexpr ParamSpec p_discard_agent_data_proposal[] = {arg("id"), app()};
constexpr ParamSpec p_discover_connection_imports[] = {state(S::ConnectionImportState)};
constexpr ParamSpec p_dry_run_agent_data_proposal[] = {arg("id"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_keep_agent_rule_suggestions[] = {arg("profileId"), arg("ids"), app()};
constexpr ParamSpec p_load_postgres_function_page[] = {arg("request", "PostgresFunctionRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_sequence_page[] = {arg("request", "PostgresSequenceRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_table_indexes[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_mark_agent_proposal_applied[] = {arg("id"), arg("sql"), app()};
constexpr ParamSpec p_record_schema_history_event[] = {arg("request", "RecordSchemaHistoryEventRequest"), app()};
constexpr ParamSpec p_reveal_checkpoint_file_copy[] = {arg("entryId"), state(S::ProfileStoreState), app()};
constexpr ParamSpec p_sqlserver_start_live_events[] = {arg("request", "StartLiveEventsRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_compare_postgres_index_plans[] = {arg("request", "ComparePostgresIndexPlansRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_postgres_editor_schemas[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_schema_history_settings[] = {app()};
constexpr ParamSpec p_load_postgres_schema_columns[] = {arg("request", "PostgresSchemaOverviewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_schema_indexes[] = {arg("request", "PostgresSchemaOverviewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_table_triggers[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_probe_local_database_servers[] = {arg("skipPorts")};
constexpr ParamSpec p_start_postgres_catalog_index[] = {arg("profileId"), arg("showSystemObjects"), arg("refresh"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_answer_agent_proposal_request[] = {arg("answer"), state(S::ProposalBridge)};
constexpr ParamSpec p_cancel_postgres_catalog_index[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_estimate_postgres_index_bloat[] = {arg("request", "PostgresIndexRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_get_postgres_catalog_snapshot[] = {arg("profileId"), arg("showSystemObjects"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_get_sqlserver_editor_database[] = {arg("profileId"), arg("editorId"), state(S::ConnectionManager)};
constexpr ParamSpec p_list_sqlite_editor_completion[] = {arg("identity", "SqlTransactionIdentity"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_read_postgres_sequence_values[] = {arg("request", "PostgresSequenceRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_reveal_custom_commands_folder[] = {app()};
constexpr ParamSpec p_send_back_agent_data_proposal[] = {arg("id"), arg("note"), app()};
constexpr ParamSpec p_set_agent_proposal_exclusions[] = {arg("id"), arg("revision"), arg("changeIds"), app()};
constexpr ParamSpec p_choose_scheduled_export_folder[] = {opt("path"), app()};
constexpr ParamSpec p_dismiss_agent_rule_suggestions[] = {arg("profileId"), arg("ids"), app()};
constexpr ParamSpec p_load_postgres_schema_sequences[] = {arg("request", "PostgresSchemaOverviewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_refresh_agent_rule_suggestions[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_default_scheduled_export_folder[] = {app()};
constexpr ParamSpec p_list_sqlserver_editor_databases[] = {arg("profileId"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_table_constraints[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_sample_postgres_composite_value[] = {arg("request", "PostgresObjectPageRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_sqlserver_set_agent_job_enabled[] = {arg("request", "SetSqlAgentJobEnabledRequest"), state(S::ProfileStoreState), state(S::ConnectionManager), app()};
constexpr ParamSpec p_list_sqlserver_editor_completion[] = {arg("profileId"), opt("database"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_load_postgres_schema_constraints[] = {arg("request", "PostgresSchemaOverviewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_mark_agent_data_proposal_applied[] = {arg("id"), arg("sql"), app()};
constexpr ParamSpec p_compare_postgres_matview_snapshot[] = {arg("request", "PostgresViewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_mark_sql_transaction_disconnected[] = {arg("request", "SqlTransactionIdentityRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_prepare_sql_transaction_statement[] = {arg("request", "SqlTransactionIdentityRequest"), state(S::TransactionManager)};
constexpr ParamSpec p_update_connection_profile_details[] = {arg("request", "UpdateProfileDetailsRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_list_postgres_available_extensions[] = {arg("request", "PostgresConnectionOverviewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_record_agent_proposal_user_revision[] = {arg("designId"), arg("payloadJson"), arg("checks", "ProposalCheck"), arg("changeIds"), app()};
constexpr ParamSpec p_count_postgres_constraint_violations[] = {arg("request", "PostgresObjectPageRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_estimate_postgres_schema_index_bloat[] = {arg("request", "PostgresSchemaOverviewRequest"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_read_postgres_default_partition_range[] = {arg("request"), state(S::ProfileStoreState), state(S::ConnectionManager)};
constexpr ParamSpec p_report_sql_transaction_statement_failure[] = {arg("request", "SqlTransactionIdentityRequest"), state(S::TransactionManager)};

constexpr CommandSpec kCatalogue[] = {
    {"cancel_sql", K::async_command, p_cancel_sql, E::app_error, 8},
    {"open_files", K::async_command, p_open_files, E::app_error, 55},
    {"run_import", K::async_command, p_run_import, E::line_error, 37},
    {"journal_run", K::async_command, p_journal_run, E::app_error, 42},
    {"prepare_sql", K::async_command, p_prepare_sql, E::app_error, 8},
    {"undo_import", K::async_command, p_undo_import, E::line_error, 37},
    {"watch_probe", K::async_command, p_watch_probe, E::app_error, 9},
    {"abort_export", K::async_command, p_abort_export, E::app_error, 39},
    {"accept_drift", K::async_command, p_accept_drift, E::app_error, 35},
    {"begin_export", K::async_command, p_begin_export, E::coded_error, 39},
    {"check_import", K::async_command, p_check_import, E::line_error, 37},
    {"close_import", K::sync_command, p_close_import, E::app_error, 3},
    {"journal_kept", K::async_command, p_journal_kept, E::app_error, 42},
    {"journal_list", K::async_command, p_journal_list, E::app_error, 42},
    {"journal_rows", K::async_command, p_journal_rows, E::app_error, 42},
    {"record_usage", K::async_command, p_record_usage, E::app_error, 55},
    {"start_backup", K::async_command, p_start_backup, E::coded_error, 46},
    {"stop_fix_run", K::sync_command, p_stop_fix_run, E::app_error, 3},
    {"watch_schema", K::async_command, p_watch_schema, E::app_error, 35},
    {"cancel_import", K::async_command, p_cancel_import, E::app_error, 37},
    {"entra_sign_in", K::async_command, p_entra_sign_in, E::app_error, 19},
    {"finish_export", K::async_command, p_finish_export, E::coded_error, 39},
    {"get_repo_link", K::async_command, p_get_repo_link, E::app_error, 53},
    {"journal_entry", K::async_command, p_journal_entry, E::app_error, 42},
    {"load_settings", K::async_command, p_load_settings, E::app_error, 55},
    {"open_sql_file", K::async_command, p_open_sql_file, E::app_error, 28},
    {"preview_write", K::async_command, p_preview_write, E::app_error, 42},
    {"recorder_stop", K::async_command, p_recorder_stop, E::app_error, 45},
    {"recording_get", K::async_command, p_recording_get, E::app_error, 45},
    {"save_sql_file", K::async_command, p_save_sql_file, E::app_error, 28},
    {"start_fix_run", K::async_command, p_start_fix_run, E::app_error, 50},
    {"start_restore", K::async_command, p_start_restore, E::coded_error, 46},
    {"stop_terminal", K::async_command, p_stop_terminal, E::app_error, 53},
    {"view_as_query", K::async_command, p_view_as_query, E::app_error, 44},
    {"view_as_roles", K::async_command, p_view_as_roles, E::app_error, 44},
    {"add_agent_rule", K::async_command, p_add_agent_rule, E::app_error, 52},
    {"entra_sign_out", K::async_command, p_entra_sign_out, E::app_error, 19},
    {"forecast_locks", K::async_command, p_forecast_locks, E::app_error, 32},
    {"journal_forget", K::async_command, p_journal_forget, E::app_error, 42},
    {"journal_revert", K::async_command, p_journal_revert, E::app_error, 42},
    {"list_sql_files", K::async_command, p_list_sql_files, E::app_error, 28},
    {"list_sql_roots", K::async_command, p_list_sql_roots, E::app_error, 28},
    {"prepare_backup", K::async_command, p_prepare_backup, E::coded_error, 46},
    {"preview_backup", K::async_command, p_preview_backup, E::coded_error, 46},
    {"read_watch_log", K::async_command, p_read_watch_log, E::app_error, 10},
    {"recorder_start", K::async_command, p_recorder_start, E::app_error, 45},
    {"reset_settings", K::async_command, p_reset_settings, E::app_error, 55},
    {"set_agent_note", K::async_command, p_set_agent_note, E::app_error, 52},
    {"set_usage_plan", K::async_command, p_set_usage_plan, E::app_error, 55},
    {"start_terminal", K::async_command, p_start_terminal, E::app_error, 53},
    {"test_index_set", K::async_command, p_test_index_set, E::app_error, 26},
    {"trash_sql_file", K::async_command, p_trash_sql_file, E::app_error, 28},
    {"write_terminal", K::sync_command, p_write_terminal, E::app_error, 3},
    {"apply_data_sync", K::async_command, p_apply_data_sync, E::line_error, 41},
    {"attach_sql_root", K::async_command, p_attach_sql_root, E::app_error, 28},
    {"create_sql_file", K::async_command, p_create_sql_file, E::app_error, 28},
    {"export_sql_file", K::async_command, p_export_sql_file, E::app_error, 28},
    {"get_system_info", K::async_command, p_get_system_info, E::app_error, 55},
    {"list_fix_agents", K::async_command, p_list_fix_agents, E::app_error, 50},
    {"preview_restore", K::async_command, p_preview_restore, E::coded_error, 46},
    {"read_repo_files", K::async_command, p_read_repo_files, E::app_error, 53},
    {"recorder_cancel", K::async_command, p_recorder_cancel, E::app_error, 45},
    {"recordings_list", K::async_command, p_recordings_list, E::app_error, 45},
    {"rename_sql_file", K::async_command, p_rename_sql_file, E::app_error, 28},
    {"resize_terminal", K::sync_command, p_resize_terminal, E::app_error, 3},
    {"reveal_logs_dir", K::async_command, p_reveal_logs_dir, E::app_error, 55},
    {"set_agent_masks", K::async_command, p_set_agent_masks, E::app_error, 47},
    {"set_native_menu", K::sync_command, p_set_native_menu, E::app_error, 3},
    {"start_sql_query", K::async_command, p_start_sql_query, E::app_error, 3},
    {"update_settings", K::async_command, p_update_settings, E::app_error, 3},
    {"view_as_explain", K::async_command, p_view_as_explain, E::app_error, 44},
    {"view_as_preview", K::async_command, p_view_as_preview, E::app_error, 44},
    {"append_watch_log", K::async_command, p_append_watch_log, E::app_error, 10},
    {"count_table_rows", K::async_command, p_count_table_rows, E::app_error, 10},
    {"create_workspace", K::async_command, p_create_workspace, E::app_error, 5},
    {"delete_workspace", K::async_command, p_delete_workspace, E::app_error, 5},
    {"get_app_data_dir", K::sync_command, p_get_app_data_dir, E::app_error, 3},
    {"get_usage_report", K::async_command, p_get_usage_report, E::app_error, 55},
    {"journal_undo_sql", K::async_command, p_journal_undo_sql, E::app_error, 42},
    {"link_repo_folder", K::async_command, p_link_repo_folder, E::app_error, 53},
    {"list_agent_masks", K::async_command, p_list_agent_masks, E::app_error, 47},
    {"list_agent_notes", K::async_command, p_list_agent_notes, E::app_error, 52},
    {"list_agent_rules", K::async_command, p_list_agent_rules, E::app_error, 52},
    {"list_backup_jobs", K::sync_command, p_list_backup_jobs, E::app_error, 3},
    {"list_drift_rules", K::async_command, p_list_drift_rules, E::app_error, 35},
    {"list_export_jobs", K::sync_command, p_list_export_jobs, E::app_error, 3},
    {"list_sql_library", K::async_command, p_list_sql_library, E::app_error, 28},
    {"move_environment", K::async_command, p_move_environment, E::app_error, 5},
    {"pick_duckdb_file", K::async_command, {}, E::app_error, 16},
    {"pick_import_file", K::async_command, p_pick_import_file, E::line_error, 37},
    {"recording_delete", K::async_command, p_recording_delete, E::app_error, 45},
    {"recording_rename", K::async_command, p_recording_rename, E::app_error, 45},
    {"restart_terminal", K::async_command, p_restart_terminal, E::app_error, 53},
    {"run_custom_shell", K::async_command, p_run_custom_shell, E::app_error, 53},
    {"run_data_compare", K::async_command, p_run_data_compare, E::line_error, 41},
    {"scan_agent_masks", K::async_command, p_scan_agent_masks, E::app_error, 3},
    {"set_agent_access", K::async_command, p_set_agent_access, E::app_error, 47},
    {"set_window_title", K::sync_command, p_set_window_title, E::app_error, 3},
    {"update_workspace", K::async_command, p_update_workspace, E::app_error, 5},
    {"workload_capture", K::async_command, p_workload_capture, E::app_error, 45},
    {"workload_history", K::async_command, p_workload_history, E::app_error, 45},
    {"write_repo_files", K::async_command, p_write_repo_files, E::app_error, 53},
    {"apply_table_edits", K::async_command, p_apply_table_edits, E::app_error, 10},
    {"cancel_backup_job", K::sync_command, p_cancel_backup_job, E::app_error, 3},
    {"cancel_query_plan", K::async_command, p_cancel_query_plan, E::app_error, 8},
    {"close_application", K::async_command, p_close_application, E::app_error, 55},
    {"list_aws_profiles", K::async_command, {}, E::app_error, 19},
    {"open_external_url", K::async_command, p_open_external_url, E::app_error, 55},
    {"recorder_snapshot", K::async_command, p_recorder_snapshot, E::app_error, 45},
    {"remove_agent_rule", K::async_command, p_remove_agent_rule, E::app_error, 52},
    {"remove_drift_rule", K::async_command, p_remove_drift_rule, E::app_error, 35},
    {"run_index_advisor", K::async_command, p_run_index_advisor, E::app_error, 26},
    {"run_schema_design", K::async_command, p_run_schema_design, E::app_error, 34},
    {"save_pinned_watch", K::async_command, p_save_pinned_watch, E::app_error, 10},
    {"save_sql_document", K::async_command, p_save_sql_document, E::app_error, 28},
    {"set_agent_analyze", K::async_command, p_set_agent_analyze, E::app_error, 47},
    {"start_ai_sql_edit", K::async_command, p_start_ai_sql_edit, E::app_error, 50},
    {"update_agent_rule", K::async_command, p_update_agent_rule, E::app_error, 52},
    {"apply_index_change", K::async_command, p_apply_index_change, E::app_error, 26},
    {"capture_query_plan", K::async_command, p_capture_query_plan, E::app_error, 8},
    {"choose_backup_path", K::async_command, p_choose_backup_path, E::coded_error, 46},
    {"choose_export_path", K::async_command, p_choose_export_path, E::coded_error, 39},
    {"close_data_compare", K::sync_command, p_close_data_compare, E::app_error, 3},
    {"duplicate_sql_file", K::async_command, p_duplicate_sql_file, E::app_error, 28},
    {"import_connections", K::async_command, p_import_connections, E::app_error, 20},
    {"install_app_update", K::async_command, p_install_app_update, E::app_error, 55},
    {"list_agent_clients", K::async_command, p_list_agent_clients, E::app_error, 47},
    {"list_query_history", K::async_command, p_list_query_history, E::app_error, 28},
    {"load_schema_design", K::async_command, p_load_schema_design, E::app_error, 34},
    {"read_user_snippets", K::async_command, p_read_user_snippets, E::app_error, 28},
    {"reorder_workspaces", K::async_command, p_reorder_workspaces, E::app_error, 5},
    {"reveal_backup_file", K::async_command, p_reveal_backup_file, E::coded_error, 46},
    {"reveal_export_file", K::async_command, p_reveal_export_file, E::coded_error, 39},
    {"reveal_main_window", K::sync_command, p_reveal_main_window, E::app_error, 3},
    {"save_mysql_profile", K::async_command, p_save_mysql_profile, E::app_error, 5},
    {"save_schema_design", K::async_command, p_save_schema_design, E::app_error, 34},
    {"set_agent_firewall", K::async_command, p_set_agent_firewall, E::app_error, 52},
    {"set_agent_tool_set", K::async_command, p_set_agent_tool_set, E::app_error, 47},
    {"set_title_bar_zoom", K::sync_command, p_set_title_bar_zoom, E::app_error, 3},
    {"start_query_export", K::async_command, p_start_query_export, E::coded_error, 39},
    {"trust_ssh_host_key", K::async_command, p_trust_ssh_host_key, E::app_error, 5},
    {"unlink_repo_folder", K::async_command, p_unlink_repo_folder, E::app_error, 53},
    {"watch_row_versions", K::async_command, p_watch_row_versions, E::app_error, 9},
    {"write_export_batch", K::async_command, p_write_export_batch, E::coded_error, 39},
    {"abort_result_export", K::sync_command, p_abort_result_export, E::coded_error, 3},
    {"ack_sql_query_batch", K::async_command, p_ack_sql_query_batch, E::app_error, 8},
    {"begin_result_export", K::async_command, p_begin_result_export, E::coded_error, 39},
    {"cancel_custom_shell", K::sync_command, p_cancel_custom_shell, E::app_error, 3},
    {"cancel_data_compare", K::sync_command, p_cancel_data_compare, E::app_error, 3},
    {"cancel_index_change", K::sync_command, p_cancel_index_change, E::app_error, 3},
    {"cancel_query_export", K::async_command, p_cancel_query_export, E::app_error, 39},
    {"check_schema_design", K::async_command, p_check_schema_design, E::app_error, 34},
    {"clear_query_history", K::async_command, p_clear_query_history, E::app_error, 28},
    {"count_postgres_rows", K::async_command, p_count_postgres_rows, E::app_error, 9},
    {"data_compare_script", K::async_command, p_data_compare_script, E::line_error, 41},
    {"delete_pinned_watch", K::async_command, p_delete_pinned_watch, E::app_error, 10},
    {"download_app_update", K::async_command, p_download_app_update, E::app_error, 55},
    {"forecast_locks_live", K::async_command, p_forecast_locks_live, E::app_error, 32},
    {"forget_ssh_host_key", K::async_command, p_forget_ssh_host_key, E::app_error, 5},
    {"get_release_catalog", K::async_command, {}, E::app_error, 3},
    {"get_release_details", K::async_command, p_get_release_details, E::app_error, 3},
    {"inspect_import_file", K::async_command, p_inspect_import_file, E::line_error, 37},
    {"journal_forget_kept", K::async_command, p_journal_forget_kept, E::app_error, 42},
    {"journal_revert_many", K::async_command, p_journal_revert_many, E::app_error, 42},
    {"journal_revert_plan", K::async_command, p_journal_revert_plan, E::app_error, 42},
    {"list_agent_activity", K::async_command, p_list_agent_activity, E::app_error, 47},
    {"list_pinned_watches", K::async_command, p_list_pinned_watches, E::app_error, 10},
    {"list_schema_designs", K::async_command, p_list_schema_designs, E::app_error, 34},
    {"list_schema_history", K::async_command, p_list_schema_history, E::app_error, 35},
    {"load_agent_proposal", K::async_command, p_load_agent_proposal, E::app_error, 54},
    {"load_schema_diagram", K::async_command, p_load_schema_diagram, E::app_error, 5},
    {"probe_brief_orphans", K::async_command, p_probe_brief_orphans, E::app_error, 3},
    {"read_import_rejects", K::async_command, p_read_import_rejects, E::line_error, 37},
    {"remove_agent_client", K::async_command, p_remove_agent_client, E::app_error, 47},
    {"restart_application", K::async_command, p_restart_application, E::app_error, 55},
    {"reveal_app_data_dir", K::async_command, p_reveal_app_data_dir, E::app_error, 55},
    {"save_custom_command", K::async_command, p_save_custom_command, E::app_error, 53},
    {"save_diagram_export", K::async_command, p_save_diagram_export, E::coded_error, 34},
    {"save_duckdb_profile", K::async_command, p_save_duckdb_profile, E::app_error, 16},
    {"save_sqlite_profile", K::async_command, p_save_sqlite_profile, E::app_error, 5},
    {"set_connection_lock", K::async_command, p_set_connection_lock, E::app_error, 5},
    {"suggest_backup_path", K::async_command, p_suggest_backup_path, E::coded_error, 46},
    {"suggest_export_path", K::async_command, p_suggest_export_path, E::coded_error, 39},
    {"write_result_export", K::async_command, p_write_result_export, E::coded_error, 39},
    {"cancel_index_advisor", K::sync_command, p_cancel_index_advisor, E::app_error, 3},
    {"cancel_preview_write", K::async_command, p_cancel_preview_write, E::app_error, 42},
    {"cloud_sign_in_status", K::async_command, p_cloud_sign_in_status, E::app_error, 19},
    {"commit_result_export", K::async_command, p_commit_result_export, E::coded_error, 39},
    {"create_schema_design", K::async_command, p_create_schema_design, E::app_error, 34},
    {"delete_schema_design", K::async_command, p_delete_schema_design, E::app_error, 34},
    {"entra_cancel_sign_in", K::sync_command, {}, E::app_error, 19},
    {"inspect_restore_file", K::async_command, p_inspect_restore_file, E::coded_error, 46},
    {"install_agent_client", K::async_command, p_install_agent_client, E::app_error, 47},
    {"is_background_launch", K::sync_command, p_is_background_launch, E::app_error, 3},
    {"list_agent_firewalls", K::async_command, p_list_agent_firewalls, E::app_error, 52},
    {"list_agent_proposals", K::async_command, p_list_agent_proposals, E::app_error, 54},
    {"list_agent_tool_sets", K::sync_command, {}, E::app_error, 47},
    {"list_connection_tree", K::async_command, p_list_connection_tree, E::app_error, 5},
    {"list_custom_commands", K::async_command, p_list_custom_commands, E::app_error, 53},
    {"list_mysql_databases", K::async_command, p_list_mysql_databases, E::app_error, 5},
    {"list_postgres_tables", K::async_command, p_list_postgres_tables, E::app_error, 5},
    {"list_terminal_shells", K::async_command, {}, E::app_error, 53},
    {"load_schema_snapshot", K::async_command, p_load_schema_snapshot, E::app_error, 35},
    {"open_sql_transaction", K::sync_command, p_open_sql_transaction, E::app_error, 3},
    {"pending_ssh_host_key", K::sync_command, p_pending_ssh_host_key, E::app_error, 3},
    {"pick_sql_save_folder", K::async_command, p_pick_sql_save_folder, E::app_error, 28},
    {"pick_sqlite_database", K::async_command, {}, E::app_error, 5},
    {"reset_secure_storage", K::async_command, p_reset_secure_storage, E::app_error, 4},
    {"save_mariadb_profile", K::async_command, p_save_mariadb_profile, E::app_error, 5},
    {"save_view_as_persona", K::async_command, p_save_view_as_persona, E::app_error, 44},
    {"write_import_rejects", K::async_command, p_write_import_rejects, E::line_error, 37},
    {"begin_sql_transaction", K::sync_command, p_begin_sql_transaction, E::app_error, 3},
    {"cloud_sign_in_options", K::sync_command, {}, E::app_error, 19},
    {"connect_saved_profile", K::async_command, p_connect_saved_profile, E::app_error, 5},
    {"delete_agent_proposal", K::async_command, p_delete_agent_proposal, E::app_error, 54},
    {"delete_custom_command", K::async_command, p_delete_custom_command, E::app_error, 53},
    {"delete_schema_history", K::async_command, p_delete_schema_history, E::app_error, 35},
    {"describe_data_compare", K::async_command, p_describe_data_compare, E::line_error, 41},
    {"estimate_query_export", K::async_command, p_estimate_query_export, E::coded_error, 39},
    {"export_agent_activity", K::async_command, p_export_agent_activity, E::app_error, 52},
    {"generate_schema_types", K::async_command, p_generate_schema_types, E::app_error, 36},
    {"inspect_postgres_cell", K::async_command, p_inspect_postgres_cell, E::app_error, 9},
    {"list_schema_snapshots", K::async_command, p_list_schema_snapshots, E::app_error, 35},
    {"list_ssh_config_hosts", K::async_command, {}, E::app_error, 5},
    {"list_view_as_personas", K::async_command, p_list_view_as_personas, E::app_error, 44},
    {"load_catalog_snapshot", K::async_command, p_load_catalog_snapshot, E::app_error, 35},
    {"read_sql_library_file", K::async_command, p_read_sql_library_file, E::app_error, 28},
    {"recorder_availability", K::async_command, p_recorder_availability, E::app_error, 45},
    {"sample_postgres_index", K::async_command, p_sample_postgres_index, E::app_error, 9},
    {"save_catalog_snapshot", K::async_command, p_save_catalog_snapshot, E::app_error, 35},
    {"save_postgres_profile", K::async_command, p_save_postgres_profile, E::app_error, 7},
    {"save_scheduled_export", K::async_command, p_save_scheduled_export, E::coded_error, 40},
    {"scheduled_export_runs", K::async_command, p_scheduled_export_runs, E::coded_error, 40},
    {"server_activity_close", K::sync_command, p_server_activity_close, E::app_error, 3},
    {"set_profile_app_group", K::async_command, p_set_profile_app_group, E::app_error, 35},
    {"test_mysql_connection", K::async_command, p_test_mysql_connection, E::app_error, 5},
    {"touch_view_as_persona", K::async_command, p_touch_view_as_persona, E::app_error, 44},
    {"approve_agent_proposal", K::async_command, p_approve_agent_proposal, E::app_error, 54},
    {"capture_schema_history", K::async_command, p_capture_schema_history, E::app_error, 35},
    {"commit_sql_transaction", K::sync_command, p_commit_sql_transaction, E::app_error, 3},
    {"create_schema_snapshot", K::async_command, p_create_schema_snapshot, E::app_error, 35},
    {"delete_schema_snapshot", K::async_command, p_delete_schema_snapshot, E::app_error, 35},
    {"delete_view_as_persona", K::async_command, p_delete_view_as_persona, E::app_error, 44},
    {"describe_import_target", K::async_command, p_describe_import_target, E::line_error, 37},
    {"discard_agent_proposal", K::async_command, p_discard_agent_proposal, E::app_error, 54},
    {"entra_open_device_page", K::async_command, p_entra_open_device_page, E::app_error, 19},
    {"get_editor_transaction", K::async_command, p_get_editor_transaction, E::app_error, 8},
    {"get_settings_file_path", K::sync_command, p_get_settings_file_path, E::app_error, 3},
    {"inspect_postgres_table", K::async_command, p_inspect_postgres_table, E::app_error, 9},
    {"list_agent_connections", K::async_command, p_list_agent_connections, E::app_error, 47},
    {"list_mariadb_databases", K::async_command, p_list_mariadb_databases, E::app_error, 5},
    {"list_scheduled_exports", K::async_command, p_list_scheduled_exports, E::coded_error, 40},
    {"preview_postgres_table", K::async_command, p_preview_postgres_table, E::app_error, 10},
    {"read_data_compare_rows", K::sync_command, p_read_data_compare_rows, E::line_error, 3},
    {"release_sqlite_editors", K::async_command, p_release_sqlite_editors, E::app_error, 8},
    {"rename_schema_snapshot", K::async_command, p_rename_schema_snapshot, E::app_error, 35},
    {"save_sqlserver_profile", K::async_command, p_save_sqlserver_profile, E::app_error, 5},
    {"send_test_crash_report", K::sync_command, p_send_test_crash_report, E::app_error, 3},
    {"server_activity_signal", K::async_command, p_server_activity_signal, E::app_error, 33},
    {"test_duckdb_connection", K::async_command, p_test_duckdb_connection, E::app_error, 16},
    {"test_sqlite_connection", K::async_command, p_test_sqlite_connection, E::app_error, 5},
    {"view_as_supabase_users", K::async_command, p_view_as_supabase_users, E::app_error, 44},
    {"activate_secure_storage", K::async_command, p_activate_secure_storage, E::app_error, 4},
    {"clear_catalog_snapshots", K::async_command, p_clear_catalog_snapshots, E::app_error, 35},
    {"delete_catalog_snapshot", K::async_command, p_delete_catalog_snapshot, E::app_error, 35},
    {"delete_scheduled_export", K::async_command, p_delete_scheduled_export, E::coded_error, 40},
    {"entra_start_device_code", K::async_command, p_entra_start_device_code, E::app_error, 19},
    {"get_usage_counts_status", K::sync_command, p_get_usage_counts_status, E::app_error, 3},
    {"list_postgres_databases", K::async_command, p_list_postgres_databases, E::app_error, 7},
    {"load_postgres_type_page", K::async_command, p_load_postgres_type_page, E::app_error, 26},
    {"load_postgres_view_page", K::async_command, p_load_postgres_view_page, E::app_error, 9},
    {"load_schema_brief_stats", K::async_command, p_load_schema_brief_stats, E::app_error, 5},
    {"move_connection_profile", K::async_command, p_move_connection_profile, E::app_error, 5},
    {"open_agent_activity_sql", K::async_command, p_open_agent_activity_sql, E::app_error, 52},
    {"open_user_snippets_file", K::async_command, p_open_user_snippets_file, E::app_error, 28},
    {"peek_editor_transaction", K::async_command, p_peek_editor_transaction, E::app_error, 8},
    {"profile_postgres_column", K::async_command, p_profile_postgres_column, E::app_error, 9},
    {"resolve_sql_transaction", K::sync_command, p_resolve_sql_transaction, E::app_error, 3},
    {"run_schema_design_safer", K::async_command, p_run_schema_design_safer, E::app_error, 34},
    {"test_mariadb_connection", K::async_command, p_test_mariadb_connection, E::app_error, 5},
    {"copy_agent_client_config", K::async_command, p_copy_agent_client_config, E::app_error, 47},
    {"disconnect_saved_profile", K::async_command, p_disconnect_saved_profile, E::app_error, 5},
    {"entra_finish_device_code", K::async_command, {}, E::app_error, 19},
    {"list_data_compare_tables", K::async_command, p_list_data_compare_tables, E::line_error, 41},
    {"list_postgres_completion", K::async_command, p_list_postgres_completion, E::app_error, 5},
    {"list_sqlserver_databases", K::async_command, p_list_sqlserver_databases, E::app_error, 5},
    {"load_agent_data_proposal", K::async_command, p_load_agent_data_proposal, E::app_error, 51},
    {"load_postgres_extensions", K::async_command, p_load_postgres_extensions, E::app_error, 26},
    {"load_postgres_index_page", K::async_command, p_load_postgres_index_page, E::app_error, 9},
    {"load_postgres_partitions", K::async_command, p_load_postgres_partitions, E::app_error, 26},
    {"load_workspace_sql_draft", K::async_command, p_load_workspace_sql_draft, E::app_error, 28},
    {"load_workspace_tab_state", K::async_command, p_load_workspace_tab_state, E::app_error, 55},
    {"rename_drift_rules_group", K::async_command, p_rename_drift_rules_group, E::app_error, 35},
    {"rollback_sql_transaction", K::sync_command, p_rollback_sql_transaction, E::app_error, 3},
    {"run_scheduled_export_now", K::async_command, p_run_scheduled_export_now, E::coded_error, 40},
    {"save_workspace_tab_state", K::async_command, p_save_workspace_tab_state, E::app_error, 55},
    {"scheduled_export_command", K::async_command, p_scheduled_export_command, E::coded_error, 40},
    {"send_back_agent_proposal", K::async_command, p_send_back_agent_proposal, E::app_error, 54},
    {"server_activity_snapshot", K::async_command, p_server_activity_snapshot, E::app_error, 33},
    {"set_crash_report_consent", K::async_command, p_set_crash_report_consent, E::app_error, 55},
    {"set_sql_transaction_mode", K::sync_command, p_set_sql_transaction_mode, E::app_error, 3},
    {"set_usage_counts_enabled", K::async_command, p_set_usage_counts_enabled, E::app_error, 55},
    {"sqlserver_agent_overview", K::async_command, p_sqlserver_agent_overview, E::app_error, 14},
    {"test_postgres_connection", K::async_command, p_test_postgres_connection, E::app_error, 5},
    {"apply_agent_data_proposal", K::async_command, p_apply_agent_data_proposal, E::app_error, 54},
    {"count_postgres_enum_usage", K::async_command, p_count_postgres_enum_usage, E::app_error, 26},
    {"delete_connection_profile", K::async_command, p_delete_connection_profile, E::app_error, 5},
    {"discard_connection_import", K::sync_command, p_discard_connection_import, E::app_error, 3},
    {"get_secure_storage_status", K::async_command, p_get_secure_storage_status, E::app_error, 4},
    {"get_sql_transaction_state", K::sync_command, p_get_sql_transaction_state, E::app_error, 3},
    {"journal_latest_revertable", K::async_command, p_journal_latest_revertable, E::app_error, 42},
    {"list_latest_schema_checks", K::async_command, p_list_latest_schema_checks, E::app_error, 35},
    {"list_schema_history_since", K::async_command, p_list_schema_history_since, E::app_error, 35},
    {"sqlserver_start_agent_job", K::async_command, p_sqlserver_start_agent_job, E::app_error, 14},
    {"sqlserver_windows_account", K::sync_command, p_sqlserver_windows_account, E::app_error, 3},
    {"test_sqlserver_connection", K::async_command, p_test_sqlserver_connection, E::app_error, 18},
    {"cancel_schema_design_safer", K::sync_command, p_cancel_schema_design_safer, E::app_error, 3},
    {"control_editor_transaction", K::async_command, p_control_editor_transaction, E::app_error, 8},
    {"delete_agent_data_proposal", K::async_command, p_delete_agent_data_proposal, E::app_error, 51},
    {"get_crash_reporting_status", K::sync_command, p_get_crash_reporting_status, E::app_error, 3},
    {"get_last_sent_usage_report", K::sync_command, p_get_last_sent_usage_report, E::app_error, 3},
    {"load_postgres_table_access", K::async_command, p_load_postgres_table_access, E::app_error, 26},
    {"mark_schema_design_applied", K::async_command, p_mark_schema_design_applied, E::app_error, 34},
    {"pick_env_connection_import", K::async_command, p_pick_env_connection_import, E::app_error, 20},
    {"revalidate_sql_transaction", K::sync_command, p_revalidate_sql_transaction, E::app_error, 3},
    {"send_crash_report_envelope", K::sync_command, p_send_crash_report_envelope, E::app_error, 3},
    {"set_schema_history_profile", K::async_command, p_set_schema_history_profile, E::app_error, 35},
    {"sqlserver_agent_job_detail", K::async_command, p_sqlserver_agent_job_detail, E::app_error, 14},
    {"sqlserver_poll_live_events", K::async_command, p_sqlserver_poll_live_events, E::app_error, 14},
    {"sqlserver_stop_live_events", K::async_command, p_sqlserver_stop_live_events, E::app_error, 14},
    {"take_pending_open_requests", K::sync_command, p_take_pending_open_requests, E::app_error, 3},
    {"agent_proposal_bridge_ready", K::sync_command, p_agent_proposal_bridge_ready, E::app_error, 3},
    {"auto_connect_saved_profiles", K::async_command, p_auto_connect_saved_profiles, E::app_error, 5},
    {"discard_agent_data_proposal", K::async_command, p_discard_agent_data_proposal, E::app_error, 51},
    {"discover_connection_imports", K::async_command, p_discover_connection_imports, E::app_error, 20},
    {"dry_run_agent_data_proposal", K::async_command, p_dry_run_agent_data_proposal, E::app_error, 54},
    {"keep_agent_rule_suggestions", K::async_command, p_keep_agent_rule_suggestions, E::app_error, 52},
    {"load_postgres_function_page", K::async_command, p_load_postgres_function_page, E::app_error, 9},
    {"load_postgres_sequence_page", K::async_command, p_load_postgres_sequence_page, E::app_error, 9},
    {"load_postgres_table_indexes", K::async_command, p_load_postgres_table_indexes, E::app_error, 26},
    {"mark_agent_proposal_applied", K::async_command, p_mark_agent_proposal_applied, E::app_error, 54},
    {"record_schema_history_event", K::async_command, p_record_schema_history_event, E::app_error, 35},
    {"reveal_checkpoint_file_copy", K::async_command, p_reveal_checkpoint_file_copy, E::app_error, 54},
    {"sqlserver_start_live_events", K::async_command, p_sqlserver_start_live_events, E::app_error, 14},
    {"compare_postgres_index_plans", K::async_command, p_compare_postgres_index_plans, E::app_error, 9},
    {"list_postgres_editor_schemas", K::async_command, p_list_postgres_editor_schemas, E::app_error, 5},
    {"list_schema_history_settings", K::async_command, p_list_schema_history_settings, E::app_error, 35},
    {"load_postgres_schema_columns", K::async_command, p_load_postgres_schema_columns, E::app_error, 26},
    {"load_postgres_schema_indexes", K::async_command, p_load_postgres_schema_indexes, E::app_error, 26},
    {"load_postgres_table_triggers", K::async_command, p_load_postgres_table_triggers, E::app_error, 26},
    {"probe_local_database_servers", K::async_command, p_probe_local_database_servers, E::app_error, 6},
    {"start_postgres_catalog_index", K::async_command, p_start_postgres_catalog_index, E::app_error, 5},
    {"answer_agent_proposal_request", K::sync_command, p_answer_agent_proposal_request, E::app_error, 3},
    {"cancel_postgres_catalog_index", K::async_command, p_cancel_postgres_catalog_index, E::app_error, 5},
    {"estimate_postgres_index_bloat", K::async_command, p_estimate_postgres_index_bloat, E::app_error, 9},
    {"get_postgres_catalog_snapshot", K::async_command, p_get_postgres_catalog_snapshot, E::app_error, 5},
    {"get_sqlserver_editor_database", K::async_command, p_get_sqlserver_editor_database, E::app_error, 5},
    {"list_sqlite_editor_completion", K::async_command, p_list_sqlite_editor_completion, E::app_error, 5},
    {"read_clipboard_connection_url", K::async_command, {}, E::app_error, 5},
    {"read_postgres_sequence_values", K::async_command, p_read_postgres_sequence_values, E::app_error, 9},
    {"reveal_custom_commands_folder", K::async_command, p_reveal_custom_commands_folder, E::app_error, 53},
    {"send_back_agent_data_proposal", K::async_command, p_send_back_agent_data_proposal, E::app_error, 51},
    {"set_agent_proposal_exclusions", K::async_command, p_set_agent_proposal_exclusions, E::app_error, 54},
    {"choose_scheduled_export_folder", K::async_command, p_choose_scheduled_export_folder, E::coded_error, 40},
    {"dismiss_agent_rule_suggestions", K::async_command, p_dismiss_agent_rule_suggestions, E::app_error, 52},
    {"load_postgres_schema_sequences", K::async_command, p_load_postgres_schema_sequences, E::app_error, 26},
    {"refresh_agent_rule_suggestions", K::async_command, p_refresh_agent_rule_suggestions, E::app_error, 52},
    {"default_scheduled_export_folder", K::sync_command, p_default_scheduled_export_folder, E::coded_error, 3},
    {"list_sqlserver_editor_databases", K::async_command, p_list_sqlserver_editor_databases, E::app_error, 13},
    {"load_postgres_table_constraints", K::async_command, p_load_postgres_table_constraints, E::app_error, 26},
    {"sample_postgres_composite_value", K::async_command, p_sample_postgres_composite_value, E::app_error, 26},
    {"sqlserver_set_agent_job_enabled", K::async_command, p_sqlserver_set_agent_job_enabled, E::app_error, 14},
    {"list_sqlserver_editor_completion", K::async_command, p_list_sqlserver_editor_completion, E::app_error, 5},
    {"load_postgres_schema_constraints", K::async_command, p_load_postgres_schema_constraints, E::app_error, 26},
    {"mark_agent_data_proposal_applied", K::async_command, p_mark_agent_data_proposal_applied, E::app_error, 51},
    {"compare_postgres_matview_snapshot", K::async_command, p_compare_postgres_matview_snapshot, E::app_error, 9},
    {"mark_sql_transaction_disconnected", K::sync_command, p_mark_sql_transaction_disconnected, E::app_error, 3},
    {"prepare_sql_transaction_statement", K::sync_command, p_prepare_sql_transaction_statement, E::app_error, 3},
    {"update_connection_profile_details", K::async_command, p_update_connection_profile_details, E::app_error, 5},
    {"list_postgres_available_extensions", K::async_command, p_list_postgres_available_extensions, E::app_error, 26},
    {"record_agent_proposal_user_revision", K::async_command, p_record_agent_proposal_user_revision, E::app_error, 54},
    {"count_postgres_constraint_violations", K::async_command, p_count_postgres_constraint_violations, E::app_error, 26},
    {"estimate_postgres_schema_index_bloat", K::async_command, p_estimate_postgres_schema_index_bloat, E::app_error, 26},
    {"read_postgres_default_partition_range", K::async_command, p_read_postgres_default_partition_range, E::app_error, 26},
    {"report_sql_transaction_statement_failure", K::sync_command, p_report_sql_transaction_statement_failure, E::app_error, 3},
};

static_assert(std::size(kCatalogue) == kCommandCount);

}  // namespace catalogue_entries

// The catalogue entry of exactly `name`, or null; usable in constant expressions.
constexpr const CommandSpec* find_catalogue_entry(std::string_view name) noexcept {
  for (const CommandSpec& spec : catalogue_entries::kCatalogue) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace
}  // namespace ondrel::commands
