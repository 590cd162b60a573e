#include "quorvane/tds/tokens.hpp"

namespace quorvane {

std::string done_status_text(std::uint16_t status) {
  std::string bits;
  std::uint16_t v = status;
  do {
    bits.insert(bits.begin(), static_cast<char>('0' + (v & 1)));
    v >>= 1;
  } while (v != 0);
  static constexpr std::pair<std::uint16_t, const char*> names[] = {
      {done_status::More, "More"},      {done_status::Error, "Error"},           {done_status::Inexact, "Inexact"},
      {done_status::Count, "Count"},    {done_status::Attention, "Attention"},   {done_status::RpcInBatch, "RpcInBatch"},
      {done_status::SrvError, "SrvError"}};
  std::string flags;
  for (const auto& [bit, name] : names) {
    if (status & bit) flags += (flags.empty() ? "" : " | ") + std::string(name);
  }
  return "BitFlags<DoneStatus>(0b" + bits + (flags.empty() ? "" : ", " + flags) + ")";
}

std::string_view env_change_type_name(EnvChangeType t) {
  switch (t) {
    case EnvChangeType::Database: return "Database";
    case EnvChangeType::Language: return "Language";
    case EnvChangeType::CharacterSet: return "CharacterSet";
    case EnvChangeType::PacketSize: return "PacketSize";
    case EnvChangeType::UnicodeDataSortingLID: return "UnicodeDataSortingLID";
    case EnvChangeType::UnicodeDataSortingCFL: return "UnicodeDataSortingCFL";
    case EnvChangeType::SqlCollation: return "SqlCollation";
    case EnvChangeType::BeginTransaction: return "BeginTransaction";
    case EnvChangeType::CommitTransaction: return "CommitTransaction";
    case EnvChangeType::RollbackTransaction: return "RollbackTransaction";
    case EnvChangeType::EnlistDTCTransaction: return "EnlistDTCTransaction";
    case EnvChangeType::DefectTransaction: return "DefectTransaction";
    case EnvChangeType::RTLS: return "RTLS";
    case EnvChangeType::PromoteTransaction: return "PromoteTransaction";
    case EnvChangeType::TransactionManagerAddress: return "TransactionManagerAddress";
    case EnvChangeType::TransactionEnded: return "TransactionEnded";
    case EnvChangeType::ResetConnection: return "ResetConnection";
    case EnvChangeType::UserName: return "UserName";
    case EnvChangeType::Routing: return "Routing";
  }
  return "";
}

std::string TokenEnvChange::fmt() const {
  switch (kind) {
    case Kind::Database: return "Database change from '" + old_text + "' to '" + new_text + "'";
    case Kind::PacketSize:
      return "Packet size change from '" + std::to_string(old_size) + "' to '" + std::to_string(new_size) + "'";
    case Kind::SqlCollation:
      if (new_collation && old_collation) {
        return "SQL collation change from " + old_collation->display() + " to " + new_collation->display();
      }
      if (new_collation) return "SQL collation changed to " + new_collation->display();
      return "SQL collation change";
    case Kind::BeginTransaction: return "Begin transaction";
    case Kind::CommitTransaction: return "Commit transaction";
    case Kind::RollbackTransaction: return "Rollback transaction";
    case Kind::DefectTransaction: return "Defect transaction";
    case Kind::Routing: return "Server requested routing to a new address: " + new_text + ":" + std::to_string(port);
    case Kind::FallbackMirror: return "Fallback mirror server: `" + new_text + "`";
    case Kind::Ignored: return "Ignored env change: `" + std::string(env_change_type_name(ignored)) + "`";
  }
  return "";
}

}  // namespace quorvane
