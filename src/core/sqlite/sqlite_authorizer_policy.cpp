#include "core/sqlite/sqlite_authorizer_policy.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace ondrel::sqlite {
namespace {

// The lower-cased name, or nothing when SQLite gave none or it is not UTF-8 (refused by callers).
std::optional<std::string> lowered_name(const char* name) {
  if (name == nullptr) return std::string();
  const std::string_view text(name);
  if (!utf8::is_valid(text)) return std::nullopt;
  return ascii::to_lower(text);
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Catalogue reads and checks that never change anything, with or without an argument.
constexpr std::array<std::string_view, 10> kInspectionPragmas = {
    "table_list",  "table_info",   "table_xinfo",     "index_list",       "index_info",
    "index_xinfo", "quick_check",  "integrity_check", "foreign_key_list", "foreign_key_check"};

// Settings that may be read but never set: with a value each of them writes to the file.
constexpr std::array<std::string_view, 9> kReadablePragmas = {
    "encoding",       "page_size",     "page_count",       "user_version",   "data_version",
    "database_list",  "schema_version", "freelist_count",  "compile_options"};

constexpr std::array<std::string_view, 2> kForeignKeyPragmas = {"foreign_keys", "defer_foreign_keys"};

constexpr std::array<std::string_view, 5> kEditorDeniedFunctions = {"readfile", "writefile", "load_extension",
                                                                    "fts3_tokenizer", "sqlcipher_export"};

constexpr std::array<std::string_view, 7> kBlockedFunctions = {
    "edit", "readfile", "writefile", "sqlite_dbpage", "load_extension", "fts3_tokenizer", "sqlcipher_export"};

AuthorizerAnswer pragma_decision(const SqliteAction& action, bool read_only) {
  const auto name = lowered_name(action.first);
  if (!name || name->empty()) return AuthorizerAnswer::deny;
  const bool has_value = action.second != nullptr;
  if (listed(kInspectionPragmas, *name)) return AuthorizerAnswer::allow;
  if (!read_only && listed(kForeignKeyPragmas, *name)) return AuthorizerAnswer::allow;
  if (listed(kReadablePragmas, *name) || listed(kForeignKeyPragmas, *name)) {
    return has_value ? AuthorizerAnswer::deny : AuthorizerAnswer::allow;
  }
  return AuthorizerAnswer::deny;
}

AuthorizerAnswer editor_function_decision(const char* function) {
  const auto name = lowered_name(function);
  if (!name) return AuthorizerAnswer::deny;
  return listed(kEditorDeniedFunctions, *name) ? AuthorizerAnswer::deny : AuthorizerAnswer::allow;
}

bool is_read(int code) { return code == SQLITE_READ || code == SQLITE_SELECT || code == SQLITE_RECURSIVE; }

}  // namespace

bool is_blocked_sqlite_function(std::string_view name) noexcept {
  if (name.empty() || name.size() > 32) return false;
  std::array<char, 32> lowered{};
  for (std::size_t i = 0; i < name.size(); ++i) lowered[i] = ascii::to_lower(name[i]);
  return listed(kBlockedFunctions, std::string_view(lowered.data(), name.size()));
}

AuthorizerAnswer sqlite_editor_authorizer(const SqliteAction& action, bool read_only) noexcept {
  try {
    if (is_read(action.code)) return AuthorizerAnswer::allow;
    switch (action.code) {
      case SQLITE_PRAGMA:
        return pragma_decision(action, read_only);
      case SQLITE_FUNCTION:
        return editor_function_decision(action.second);
      case SQLITE_ATTACH:
      case SQLITE_DETACH:
        return AuthorizerAnswer::deny;
      default:
        break;
    }
    // The writing actions SQLite knows, from CREATE INDEX (1) to SAVEPOINT (32); code 0 (COPY) and
    // codes this build does not know are refused.
    const bool writing = (action.code >= SQLITE_CREATE_INDEX && action.code <= SQLITE_INSERT) ||
                         action.code == SQLITE_TRANSACTION || action.code == SQLITE_UPDATE ||
                         (action.code >= SQLITE_ALTER_TABLE && action.code <= SQLITE_DROP_VTABLE) ||
                         action.code == SQLITE_SAVEPOINT;
    if (!writing) return AuthorizerAnswer::deny;
    return read_only ? AuthorizerAnswer::deny : AuthorizerAnswer::allow;
  } catch (...) {
    return AuthorizerAnswer::deny;
  }
}

std::vector<std::string> SqliteWriteCapture::tables() const {
  std::lock_guard lock(mutex_);
  return tables_;
}

void SqliteWriteCapture::record(std::string_view table) noexcept {
  std::lock_guard lock(mutex_);
  if (broken_) return;
  try {
    if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) tables_.emplace_back(table);
  } catch (...) {
    broken_ = true;
  }
}

AuthorizerAnswer sqlite_write_capture_policy(const SqliteAction& action, const char* accessor,
                                             SqliteWriteCapture& capture) noexcept {
  if (!capture.active()) return AuthorizerAnswer::allow;
  if (action.code > SQLITE_RECURSIVE) return AuthorizerAnswer::deny;
  switch (action.code) {
    case SQLITE_DELETE:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
      // A trigger's or a view's own writes follow from the statement's and are not the caller's.
      if (accessor == nullptr && action.first != nullptr) capture.record(action.first);
      return AuthorizerAnswer::allow;
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return AuthorizerAnswer::allow;
    case SQLITE_FUNCTION:
      return action.second != nullptr && is_blocked_sqlite_function(action.second) ? AuthorizerAnswer::deny
                                                                                   : AuthorizerAnswer::allow;
    default:
      return AuthorizerAnswer::deny;
  }
}

}  // namespace ondrel::sqlite
