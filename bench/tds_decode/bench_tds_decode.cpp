// Decodes a scripted result of 1,000,000 rows of 10 mixed columns from memory, through the token
// reader and the result-set assembler, and prints rows per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "quorvane/tds/result_set.hpp"
#include "quorvane/tds/token_reader.hpp"
#include "quorvane/tds/utf16.hpp"

using namespace quorvane;

namespace {

void column(Bytes& out, const char* type_info_hex_bytes, std::size_t n, const char* name) {
  put_u32(out, 0);
  put_u16(out, 0x0001);
  out.insert(out.end(), type_info_hex_bytes, type_info_hex_bytes + n);
  out.push_back(static_cast<std::uint8_t>(std::char_traits<char>::length(name)));
  append_utf16le(out, name);
}

Bytes build_response(std::size_t rows) {
  Bytes out;
  out.push_back(0x81);
  put_u16(out, 10);
  const char intn[] = "\x26\x04", bigint[] = "\x26\x08", nvarchar[] = "\xE7\x64\x00\x09\x04\xD0\x00\x34",
             floatn[] = "\x6D\x08", bitn[] = "\x68\x01", decimal[] = "\x6A\x11\x12\x04", dt2[] = "\x2A\x07",
             guid[] = "\x24\x10", varbin[] = "\xA5\x20\x00", money[] = "\x6E\x08";
  column(out, intn, 2, "id");
  column(out, bigint, 2, "big");
  column(out, nvarchar, 8, "name");
  column(out, floatn, 2, "score");
  column(out, bitn, 2, "flag");
  column(out, decimal, 4, "amount");
  column(out, dt2, 2, "at");
  column(out, guid, 2, "uid");
  column(out, varbin, 3, "blob");
  column(out, money, 2, "price");
  for (std::size_t i = 0; i < rows; ++i) {
    out.push_back(0xD1);
    out.push_back(4);
    put_u32(out, static_cast<std::uint32_t>(i));
    out.push_back(8);
    put_u64(out, i * 1000003ull);
    out.push_back(24);
    out.push_back(0);
    append_utf16le(out, "customer-nam");
    out.push_back(8);
    put_u64(out, 0x400921FB54442D18ull);
    out.push_back(1);
    out.push_back(static_cast<std::uint8_t>(i & 1));
    out.insert(out.end(), {9, 1});
    put_u64(out, i * 12345);
    out.push_back(8);
    put_u32(out, 0x12345678);
    out.push_back(0x01);
    out.insert(out.end(), {0x2D, 0xB9, 0x0A});
    out.push_back(16);
    for (int k = 0; k < 16; ++k) out.push_back(static_cast<std::uint8_t>(i + k));
    put_u16(out, 8);
    put_u64(out, i);
    out.push_back(8);
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(i * 100));
  }
  out.push_back(0xFD);
  put_u16(out, 0x10);
  put_u16(out, 0xC1);
  put_u64(out, rows);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const Bytes response = build_response(rows);
  TdsContext ctx;
  TdsTokenReader reader(ctx);
  TdsResultAssembler assembler;
  std::span<const std::uint8_t> rest(response);
  std::size_t decoded_rows = 0;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto step = reader.next(rest, true);
    if (step.kind != TdsTokenReader::Step::Kind::Token) {
      if (step.kind == TdsTokenReader::Step::Kind::Error) {
        std::fprintf(stderr, "decode failed: %s\n", step.error.display().c_str());
        return 1;
      }
      break;
    }
    rest = rest.subspan(step.consumed);
    auto item = assembler.take(std::move(step.token));
    if (!item) {
      std::fprintf(stderr, "decode failed: %s\n", item.error().display().c_str());
      return 1;
    }
    if (*item && (*item)->kind == TdsResultItem::Kind::Row) ++decoded_rows;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("tds_decode: %zu rows x 10 columns, %zu bytes, %.3f s, %.0f rows/s\n", decoded_rows, response.size(),
              seconds, static_cast<double>(decoded_rows) / seconds);
  return decoded_rows == rows ? 0 : 1;
}
