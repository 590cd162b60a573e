#pragma once
// Records of the response tokens, and what one step of the token stream yields.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quorvane/tds/column_data.hpp"
#include "quorvane/tds/error.hpp"
#include "quorvane/tds/login_tokens.hpp"
#include "quorvane/tds/type_info.hpp"

namespace quorvane {

namespace done_status {
inline constexpr std::uint16_t More = 0x1, Error = 0x2, Inexact = 0x4, Count = 0x10, Attention = 0x20,
                               RpcInBatch = 0x80, SrvError = 0x100;
inline constexpr std::uint16_t kNamedMask = 0x01B7;
}  // namespace done_status

// "BitFlags<DoneStatus>(0b10001, More | Count)".
std::string done_status_text(std::uint16_t status);

struct TokenDone {
  std::uint16_t status = 0;  // only the named bits
  std::uint16_t cur_cmd = 0;
  std::uint64_t done_row_count = 0;
  bool has(std::uint16_t flag) const { return (status & flag) != 0; }
};

struct TokenReturnValue {
  std::uint16_t param_ordinal = 0;
  std::string param_name;
  bool udf = false;
  BaseMetaDataColumn meta;
  TdsColumnData value;
};

struct TokenOrder {
  std::vector<std::uint16_t> column_numbers;
};

struct TokenRow {
  std::vector<TdsColumnData> data;
};

enum class EnvChangeType : std::uint8_t {
  Database = 1, Language = 2, CharacterSet = 3, PacketSize = 4, UnicodeDataSortingLID = 5,
  UnicodeDataSortingCFL = 6, SqlCollation = 7, BeginTransaction = 8, CommitTransaction = 9,
  RollbackTransaction = 10, EnlistDTCTransaction = 11, DefectTransaction = 12, RTLS = 13, PromoteTransaction = 15,
  TransactionManagerAddress = 16, TransactionEnded = 17, ResetConnection = 18, UserName = 19, Routing = 20,
};
std::string_view env_change_type_name(EnvChangeType t);

struct TokenEnvChange {
  enum class Kind : std::uint8_t {
    Database, PacketSize, SqlCollation, BeginTransaction, CommitTransaction, RollbackTransaction,
    DefectTransaction, Routing, FallbackMirror, Ignored,
  };
  Kind kind = Kind::Ignored;
  std::string old_text, new_text;     // Database; FallbackMirror (new_text); Routing host (new_text)
  std::uint32_t old_size = 0, new_size = 0;  // PacketSize
  std::optional<Collation> old_collation, new_collation;
  std::uint64_t descriptor = 0;       // BeginTransaction
  std::uint16_t port = 0;             // Routing
  EnvChangeType ignored = EnvChangeType::Language;

  std::string fmt() const;
};

struct ColInfo {
  std::uint8_t col_num = 0, table_num = 0, status = 0;
  std::optional<std::string> col_name;
};
struct TokenColInfo {
  std::vector<ColInfo> columns;
};

struct TableName {
  std::vector<std::string> parts;
};
struct TokenTabName {
  std::vector<TableName> tables;
};

struct AltMetaDataColumn {
  std::uint8_t op = 0;
  std::uint16_t operand = 0;
  BaseMetaDataColumn base;
  std::string col_name;
};
struct TokenAltMetaData {
  std::uint16_t id = 0;
  std::vector<std::uint16_t> by_columns;
  std::vector<AltMetaDataColumn> columns;
};
struct TokenAltRow {
  std::uint16_t id = 0;
  std::vector<TdsColumnData> data;
};

struct TdsReceivedToken {
  enum class Kind : std::uint8_t {
    ReturnStatus, NewResultset, AltMetaData, TabName, ColumnInfo, Order, Error, Info, ReturnValue, Row, AltRow,
    EnvChange, Done, DoneProc, DoneInProc, LoginAck, Sspi, FeatureExtAck, FedAuthInfo, SessionState,
  };
  Kind kind = Kind::Done;
  std::variant<std::monostate, std::uint32_t, std::shared_ptr<const TokenColMetaData>,
               std::shared_ptr<const TokenAltMetaData>, TokenTabName, TokenColInfo, TokenOrder, TokenError,
               TokenReturnValue, TokenRow, TokenAltRow, TokenEnvChange, TokenDone, TokenLoginAck, TokenSspi,
               TokenFeatureExtAck, TokenFedAuthInfo, TokenSessionState>
      body;

  template <class T>
  const T& as() const { return std::get<T>(body); }
  template <class T>
  T& as() { return std::get<T>(body); }
};

}  // namespace quorvane
