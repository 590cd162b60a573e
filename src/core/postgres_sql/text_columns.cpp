#include "core/postgres_sql/text_columns.hpp"

#include "base/status_macros.hpp"

namespace ondrel::postgres_sql {
namespace {

AppError unreadable() { return AppError::of(ErrorCode::table_preview_failed); }

Expected<std::string, AppError> text_at(const pgwire::StatementResult& rows, std::size_t row, std::size_t column) {
  if (column >= rows.columns.size()) return Unexpected(unreadable());
  auto value = rows.value(row, column);
  if (!value) return Unexpected(unreadable());
  auto* text = std::get_if<std::string>(&value->v);
  if (text == nullptr) return Unexpected(unreadable());
  return std::move(*text);
}

}  // namespace

Expected<std::vector<std::string>, AppError> collect_first_column_texts(const pgwire::StatementResult& rows) {
  std::vector<std::string> texts;
  texts.reserve(rows.rows.size());
  for (std::size_t row = 0; row < rows.rows.size(); ++row) {
    ONDREL_ASSIGN_OR_RETURN(std::string text, text_at(rows, row, 0));
    texts.push_back(std::move(text));
  }
  return texts;
}

Expected<std::vector<std::pair<std::string, std::string>>, AppError> collect_text_pairs(const pgwire::StatementResult& rows) {
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(rows.rows.size());
  for (std::size_t row = 0; row < rows.rows.size(); ++row) {
    ONDREL_ASSIGN_OR_RETURN(std::string first, text_at(rows, row, 0));
    ONDREL_ASSIGN_OR_RETURN(std::string second, text_at(rows, row, 1));
    pairs.emplace_back(std::move(first), std::move(second));
  }
  return pairs;
}

Expected<std::map<std::string, std::string>, AppError> collect_text_map(const pgwire::StatementResult& rows) {
  ONDREL_ASSIGN_OR_RETURN(auto pairs, collect_text_pairs(rows));
  std::map<std::string, std::string> map;
  for (auto& [first, second] : pairs) map.insert_or_assign(std::move(first), std::move(second));
  return map;
}

}  // namespace ondrel::postgres_sql
