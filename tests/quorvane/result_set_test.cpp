#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/result_set.hpp"
#include "quorvane/tds/token_reader.hpp"

namespace quorvane {
namespace {

using test::cat;
using test::hex;

Bytes done(std::uint16_t status, std::uint16_t cmd, std::uint64_t count, std::uint8_t type = 0xFD) {
  Bytes b{type};
  put_u16(b, status);
  put_u16(b, cmd);
  put_u64(b, count);
  return b;
}
const Bytes kMeta = hex("81 01 00 00 00 00 00 00 00 30 01 61 00");
const Bytes kRow = hex("D1 05");

struct Outcome {
  std::vector<TdsResultItem> items;
  std::optional<std::uint64_t> rows_affected;
  std::optional<TdsError> error;
};

Outcome assemble(const Bytes& payload, TdsContext* shared = nullptr) {
  TdsContext local;
  TdsContext& ctx = shared != nullptr ? *shared : local;
  auto decoded = decode_response(ctx, payload);
  TdsResultAssembler assembler;
  Outcome out;
  for (auto& token : decoded.tokens) {
    auto item = assembler.take(std::move(token));
    if (!item) {
      out.error = item.error();
      break;
    }
    if (*item) out.items.push_back(std::move(**item));
  }
  if (!out.error && decoded.error) out.error = decoded.error;
  out.rows_affected = assembler.rows_affected();
  return out;
}

TEST(TdsResultAssembler, CountsOnlyRowsThatStatementsChanged) {
  struct Case {
    const char* name;
    Bytes payload;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"update of 3", done(0x10, 0xC5, 3), 3},
      {"select of 5", cat(cat(kMeta, kRow), done(0x10, 0xC1, 5)), std::nullopt},
      {"insert 2, select, update 4",
       cat(cat(cat(done(0x11, 0xC3, 2), kMeta), done(0x11, 0xC1, 1)), done(0x10, 0xC5, 4)), 6},
      {"done without count clears the skip", cat(cat(kMeta, done(0x00, 0xC1, 0)), done(0x10, 0xC5, 7)), 7},
      {"procedure counts", cat(cat(done(0x10, 0xC3, 1, 0xFF), done(0x10, 0xC3, 2, 0xFF)), done(0x10, 0xE0, 3, 0xFE)), 3},
      {"saturates", cat(done(0x10, 0xC5, ~0ull - 1), done(0x10, 0xC5, 5)), ~0ull},
  };
  for (const auto& c : cases) EXPECT_EQ(assemble(c.payload).rows_affected, c.expected) << c.name;
}

TEST(TdsResultAssembler, IndexesResultSetsAndRefusesOrphanRows) {
  auto out = assemble(cat(cat(cat(kMeta, kRow), kMeta), done(0, 0, 0)));
  ASSERT_FALSE(out.error);
  ASSERT_EQ(out.items.size(), 3u);
  EXPECT_EQ(out.items[0].metadata.result_index, 0u);
  EXPECT_EQ(out.items[1].row.result_index, 0u);
  EXPECT_EQ(out.items[2].metadata.result_index, 1u);
  EXPECT_EQ((*out.items[1].row.columns)[0].name, "a");

  // The connection still holds metadata from an earlier response; this response has none.
  TdsContext ctx;
  assemble(kMeta, &ctx);
  auto orphan = assemble(kRow, &ctx);
  ASSERT_TRUE(orphan.error);
  EXPECT_EQ(orphan.error->display(), "Protocol error: ROW token arrived before any column metadata");
}

TEST(TdsColumnType, ClassifiesTypeInfo) {
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo::var_len(TdsVarLenType::Intn, 3)), TdsColumnType::Intn);
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo::var_len(TdsVarLenType::Intn, 8)), TdsColumnType::Int8);
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo::var_len(TdsVarLenType::Floatn, 8)), TdsColumnType::Float8);
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo::var_len(TdsVarLenType::Money, 4)), TdsColumnType::Money);
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo::var_len(TdsVarLenType::Datetimen, 4)), TdsColumnType::Datetimen);
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo(VarLenPrecision{TdsVarLenType::Intn, 4, 0, 0})), TdsColumnType::Intn);
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo(XmlTypeInfo{})), TdsColumnType::Xml);
  EXPECT_EQ(column_type_from_type_info(TdsTypeInfo(TdsFixedLenType::Money4)), TdsColumnType::Money4);
}

TEST(TdsRow, CellsPairAsManyAsBothSidesHave) {
  auto cols = std::make_shared<std::vector<TdsColumn>>(3);
  TdsRow row{{TdsColumnData::i32(1), TdsColumnData::i32(2)}, cols, 0};
  EXPECT_EQ(row.cells().size(), 2u);
  auto values = std::move(row).into_values();
  EXPECT_EQ(values.size(), 2u);
}

}  // namespace
}  // namespace quorvane
