#include "quorvane/tds/result_set.hpp"

#include <algorithm>
#include <limits>

namespace quorvane {

TdsColumnType column_type_from_type_info(const TdsTypeInfo& ty) {
  using T = TdsColumnType;
  if (const auto* f = ty.fixed()) {
    switch (*f) {
      case TdsFixedLenType::Null: return T::Null;
      case TdsFixedLenType::Bit: return T::Bit;
      case TdsFixedLenType::Int1: return T::Int1;
      case TdsFixedLenType::Int2: return T::Int2;
      case TdsFixedLenType::Int4: return T::Int4;
      case TdsFixedLenType::Int8: return T::Int8;
      case TdsFixedLenType::Datetime4: return T::Datetime4;
      case TdsFixedLenType::Float4: return T::Float4;
      case TdsFixedLenType::Float8: return T::Float8;
      case TdsFixedLenType::Money: return T::Money;
      case TdsFixedLenType::Datetime: return T::Datetime;
      case TdsFixedLenType::Money4: return T::Money4;
    }
  }
  if (ty.xml()) return T::Xml;
  if (ty.udt()) return T::Udt;
  TdsVarLenType v;
  std::optional<std::size_t> len;
  if (const auto* s = ty.sized()) {
    v = s->type;
    len = s->len;
  } else {
    v = ty.precision()->ty;
  }
  switch (v) {
    case TdsVarLenType::Intn:
      if (len == 1u) return T::Int1;
      if (len == 2u) return T::Int2;
      if (len == 4u) return T::Int4;
      if (len == 8u) return T::Int8;
      return T::Intn;
    case TdsVarLenType::Floatn:
      if (len == 4u) return T::Float4;
      if (len == 8u) return T::Float8;
      return T::Floatn;
    case TdsVarLenType::Money: return T::Money;
    case TdsVarLenType::Guid: return T::Guid;
    case TdsVarLenType::Bitn: return T::Bitn;
    case TdsVarLenType::Decimaln: return T::Decimaln;
    case TdsVarLenType::Numericn: return T::Numericn;
    case TdsVarLenType::Datetimen: return T::Datetimen;
    case TdsVarLenType::Daten: return T::Daten;
    case TdsVarLenType::Timen: return T::Timen;
    case TdsVarLenType::Datetime2: return T::Datetime2;
    case TdsVarLenType::DatetimeOffsetn: return T::DatetimeOffsetn;
    case TdsVarLenType::BigVarBin: return T::BigVarBin;
    case TdsVarLenType::BigVarChar: return T::BigVarChar;
    case TdsVarLenType::BigBinary: return T::BigBinary;
    case TdsVarLenType::BigChar: return T::BigChar;
    case TdsVarLenType::NVarchar: return T::NVarchar;
    case TdsVarLenType::NChar: return T::NChar;
    case TdsVarLenType::Xml: return T::Xml;
    case TdsVarLenType::Udt: return T::Udt;
    case TdsVarLenType::Text: return T::Text;
    case TdsVarLenType::Image: return T::Image;
    case TdsVarLenType::NText: return T::NText;
    case TdsVarLenType::SSVariant: return T::SSVariant;
  }
  return T::Null;
}

std::vector<std::pair<const TdsColumn*, const TdsColumnData*>> TdsRow::cells() const {
  std::vector<std::pair<const TdsColumn*, const TdsColumnData*>> out;
  const std::size_t n = columns ? std::min(columns->size(), data.size()) : 0;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(&(*columns)[i], &data[i]);
  return out;
}

void TdsResultAssembler::tally(const TdsReceivedToken& token) {
  using K = TdsReceivedToken::Kind;
  switch (token.kind) {
    case K::Done:
    case K::DoneInProc: {
      const auto& d = token.as<TokenDone>();
      if (d.has(done_status::Count) && !skip_next_count_ && d.cur_cmd != kSelectCommand) {
        const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
        rows_affected_ = max - rows_affected_ < d.done_row_count ? max : rows_affected_ + d.done_row_count;
        has_rows_affected_ = true;
      }
      skip_next_count_ = false;
      break;
    }
    case K::NewResultset: skip_next_count_ = true; break;
    case K::Info: messages_.push_back(token.as<TokenError>().message); break;
    default: break;
  }
}

TdsResult<std::optional<TdsResultItem>> TdsResultAssembler::take(TdsReceivedToken&& token) {
  tally(token);
  using K = TdsReceivedToken::Kind;
  if (token.kind == K::NewResultset) {
    const auto& meta = token.as<std::shared_ptr<const TokenColMetaData>>();
    auto cols = std::make_shared<std::vector<TdsColumn>>();
    cols->reserve(meta->columns.size());
    for (const auto& c : meta->columns) cols->push_back(TdsColumn{c.col_name, column_type_from_type_info(c.base.ty)});
    columns_ = std::move(cols);
    result_index_ = result_index_ ? *result_index_ + 1 : 0;
    TdsResultItem item;
    item.kind = TdsResultItem::Kind::Metadata;
    item.metadata = TdsResultMetadata{columns_, *result_index_};
    return std::optional<TdsResultItem>(std::move(item));
  }
  if (token.kind == K::Row) {
    if (!columns_) return fail(TdsError::protocol("ROW token arrived before any column metadata"));
    TdsResultItem item;
    item.kind = TdsResultItem::Kind::Row;
    item.row = TdsRow{std::move(token.as<TokenRow>().data), columns_, *result_index_};
    return std::optional<TdsResultItem>(std::move(item));
  }
  return std::optional<TdsResultItem>();
}

}  // namespace quorvane
