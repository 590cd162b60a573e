#include "core/sql_text/postgres_scanner.hpp"

#include <pg_query.h>
#include <pg_query/pg_query.pb-c.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ondrel::sql_text::postgres {
namespace {

enum class RawKind : unsigned char { Keyword, Identifier, SingleCharacter, Other, Comment };

struct KindTable {
  std::vector<RawKind> by_token;
  int no_keyword = 0;
};

const KindTable& kind_table() {
  static const KindTable table = [] {
    KindTable t;
    const ProtobufCEnumDescriptor& tokens = pg_query__token__descriptor;
    int largest = 0;
    for (unsigned i = 0; i < tokens.n_values; ++i) largest = std::max(largest, tokens.values[i].value);
    t.by_token.assign(static_cast<std::size_t>(largest) + 1, RawKind::Other);
    for (unsigned i = 0; i < tokens.n_values; ++i) {
      const std::string_view name = tokens.values[i].name;
      RawKind kind = RawKind::Other;
      if (name == "IDENT") {
        kind = RawKind::Identifier;
      } else if (name.starts_with("ASCII_")) {
        kind = RawKind::SingleCharacter;
      } else if (name == "SQL_COMMENT" || name == "C_COMMENT") {
        kind = RawKind::Comment;
      }
      if (tokens.values[i].value >= 0) t.by_token[static_cast<std::size_t>(tokens.values[i].value)] = kind;
    }
    const ProtobufCEnumDescriptor& keywords = pg_query__keyword_kind__descriptor;
    for (unsigned i = 0; i < keywords.n_values; ++i) {
      if (std::string_view(keywords.values[i].name) == "NO_KEYWORD") t.no_keyword = keywords.values[i].value;
    }
    return t;
  }();
  return table;
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

class ScanResult {
 public:
  explicit ScanResult(const std::string& text) : raw_(pg_query_scan(text.c_str())) {
    if (raw_.error == nullptr) {
      unpacked_ = pg_query__scan_result__unpack(nullptr, raw_.pbuf.len, reinterpret_cast<const std::uint8_t*>(raw_.pbuf.data));
    }
  }
  ~ScanResult() {
    if (unpacked_ != nullptr) pg_query__scan_result__free_unpacked(unpacked_, nullptr);
    pg_query_free_scan_result(raw_);
  }
  ScanResult(const ScanResult&) = delete;
  ScanResult& operator=(const ScanResult&) = delete;

  const PgQueryError* error() const { return raw_.error; }
  const PgQuery__ScanResult* tokens() const { return unpacked_; }

 private:
  PgQueryScanResult raw_;
  PgQuery__ScanResult* unpacked_ = nullptr;
};

std::size_t clamp_offset(std::int64_t value, std::size_t size) {
  if (value < 0) return 0;
  return std::min(static_cast<std::size_t>(value), size);
}

// Reads one field of a protobuf-c message by its name. Null when the message has no such field, the
// field is of another type, or it is an unset member of a oneof.
const ProtobufCFieldDescriptor* field_named(const ProtobufCMessage* message, const char* name) {
  return protobuf_c_message_descriptor_get_field_by_name(message->descriptor, name);
}

bool oneof_member_set(const ProtobufCMessage* message, const ProtobufCFieldDescriptor* field) {
  if ((field->flags & PROTOBUF_C_FIELD_FLAG_ONEOF) == 0) return true;
  const auto* base = reinterpret_cast<const char*>(message);
  std::uint32_t chosen = 0;
  std::memcpy(&chosen, base + field->quantifier_offset, sizeof chosen);
  return chosen == field->id;
}

const ProtobufCMessage* message_field(const ProtobufCMessage* message, const char* name) {
  const ProtobufCFieldDescriptor* field = field_named(message, name);
  if (field == nullptr || field->type != PROTOBUF_C_TYPE_MESSAGE || field->label == PROTOBUF_C_LABEL_REPEATED) return nullptr;
  if (!oneof_member_set(message, field)) return nullptr;
  const ProtobufCMessage* child = nullptr;
  std::memcpy(&child, reinterpret_cast<const char*>(message) + field->offset, sizeof child);
  return child;
}

std::vector<const ProtobufCMessage*> repeated_messages(const ProtobufCMessage* message, const ProtobufCFieldDescriptor* field) {
  const auto* base = reinterpret_cast<const char*>(message);
  std::size_t count = 0;
  std::memcpy(&count, base + field->quantifier_offset, sizeof count);
  ProtobufCMessage* const* items = nullptr;
  std::memcpy(&items, base + field->offset, sizeof items);
  if (items == nullptr) return {};
  return std::vector<const ProtobufCMessage*>(items, items + count);
}

// The last plain name of a function call's name list (schema-qualified calls keep only their
// function's own name).
std::optional<std::string> function_call_name(const ProtobufCMessage* call) {
  const ProtobufCFieldDescriptor* names = field_named(call, "funcname");
  if (names == nullptr || names->type != PROTOBUF_C_TYPE_MESSAGE || names->label != PROTOBUF_C_LABEL_REPEATED) {
    return std::nullopt;
  }
  const std::vector<const ProtobufCMessage*> parts = repeated_messages(call, names);
  if (parts.empty() || parts.back() == nullptr) return std::nullopt;
  const ProtobufCMessage* string_node = message_field(parts.back(), "string");
  if (string_node == nullptr) return std::nullopt;
  const ProtobufCFieldDescriptor* value = field_named(string_node, "sval");
  if (value == nullptr || value->type != PROTOBUF_C_TYPE_STRING) return std::nullopt;
  const char* text = nullptr;
  std::memcpy(&text, reinterpret_cast<const char*>(string_node) + value->offset, sizeof text);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// Every message below `root`, each before its children and the children in field order. An explicit
// stack: a deeply nested expression must not exhaust the thread's stack.
template <class Visit>
void walk_messages(const ProtobufCMessage* root, Visit visit) {
  std::vector<const ProtobufCMessage*> pending{root};
  std::vector<const ProtobufCMessage*> children;
  while (!pending.empty()) {
    const ProtobufCMessage* message = pending.back();
    pending.pop_back();
    if (message == nullptr) continue;
    visit(message);
    children.clear();
    const ProtobufCMessageDescriptor* descriptor = message->descriptor;
    for (unsigned i = 0; i < descriptor->n_fields; ++i) {
      const ProtobufCFieldDescriptor* field = &descriptor->fields[i];
      if (field->type != PROTOBUF_C_TYPE_MESSAGE) continue;
      if (field->label == PROTOBUF_C_LABEL_REPEATED) {
        for (const ProtobufCMessage* child : repeated_messages(message, field)) children.push_back(child);
      } else if (oneof_member_set(message, field)) {
        const ProtobufCMessage* child = nullptr;
        std::memcpy(&child, reinterpret_cast<const char*>(message) + field->offset, sizeof child);
        children.push_back(child);
      }
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

}  // namespace

Expected<std::vector<Token>, ScanFailure> scan_tokens(std::string_view text) {
  if (holds_nul(text)) return Unexpected(ScanFailure{true, {}});
  const std::string copy(text);
  const ScanResult result(copy);
  if (result.error() != nullptr) {
    return Unexpected(ScanFailure{false, result.error()->message != nullptr ? result.error()->message : ""});
  }
  if (result.tokens() == nullptr) return Unexpected(ScanFailure{});
  const KindTable& table = kind_table();
  std::vector<Token> tokens;
  tokens.reserve(result.tokens()->n_tokens);
  for (std::size_t i = 0; i < result.tokens()->n_tokens; ++i) {
    const PgQuery__ScanToken* raw = result.tokens()->tokens[i];
    const auto value = static_cast<std::size_t>(raw->token);
    RawKind kind = value < table.by_token.size() ? table.by_token[value] : RawKind::Other;
    if (kind == RawKind::Comment) continue;
    if (static_cast<int>(raw->keyword_kind) != table.no_keyword) kind = RawKind::Keyword;
    Token token;
    token.start = clamp_offset(raw->start, text.size());
    token.end = std::max(token.start, clamp_offset(raw->end, text.size()));
    switch (kind) {
      case RawKind::Keyword: token.kind = TokenKind::Keyword; break;
      case RawKind::Identifier: token.kind = TokenKind::Identifier; break;
      case RawKind::SingleCharacter: token.kind = TokenKind::SingleCharacter; break;
      default: token.kind = TokenKind::Other; break;
    }
    tokens.push_back(token);
  }
  return tokens;
}

std::optional<std::vector<Piece>> split_with_parser(std::string_view text) {
  if (holds_nul(text)) return std::nullopt;
  const std::string copy(text);
  PgQuerySplitResult result = pg_query_split_with_parser(copy.c_str());
  std::optional<std::vector<Piece>> pieces;
  if (result.error == nullptr) {
    pieces.emplace();
    std::size_t floor = 0;
    for (int i = 0; i < result.n_stmts; ++i) {
      const PgQuerySplitStmt* statement = result.stmts[i];
      Piece piece;
      piece.begin = std::max(floor, clamp_offset(statement->stmt_location, text.size()));
      const bool to_end = statement->stmt_len == 0 && i + 1 == result.n_stmts;
      piece.end = to_end ? text.size()
                         : std::max(piece.begin, clamp_offset(static_cast<std::int64_t>(statement->stmt_location) +
                                                                   statement->stmt_len,
                                                               text.size()));
      floor = piece.end;
      pieces->push_back(piece);
    }
  }
  pg_query_free_split_result(result);
  return pieces;
}

std::optional<std::vector<std::string>> called_function_names(std::string_view text) {
  if (holds_nul(text)) return std::nullopt;
  const std::string copy(text);
  PgQueryProtobufParseResult result = pg_query_parse_protobuf(copy.c_str());
  std::optional<std::vector<std::string>> names;
  if (result.error == nullptr) {
    PgQuery__ParseResult* tree = pg_query__parse_result__unpack(
        nullptr, result.parse_tree.len, reinterpret_cast<const std::uint8_t*>(result.parse_tree.data));
    if (tree != nullptr) {
      names.emplace();
      walk_messages(&tree->base, [&](const ProtobufCMessage* message) {
        if (std::string_view(message->descriptor->short_name) != "FuncCall") return;
        if (std::optional<std::string> name = function_call_name(message)) names->push_back(std::move(*name));
      });
      pg_query__parse_result__free_unpacked(tree, nullptr);
    }
  }
  pg_query_free_protobuf_parse_result(result);
  return names;
}

}  // namespace ondrel::sql_text::postgres
