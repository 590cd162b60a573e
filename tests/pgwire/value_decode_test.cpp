// Values of the built-in types from their text and binary forms, and malformed values refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pgwire/types.hpp"
#include "pgwire/value.hpp"
#include "wire_bytes.hpp"

namespace pgwire {
namespace {

using test::be16;
using test::be32;
using test::be64;

constexpr std::int64_t day_us = 86'400'000'000LL;

template <class T>
T decoded(std::uint32_t type, Format format, const std::string& data) {
  auto v = decode_value(type, format, data);
  EXPECT_TRUE(v) << type << " " << data;
  if (!v) return T{};
  EXPECT_TRUE(std::holds_alternative<T>(v->v)) << type << " " << data << " index " << v->v.index();
  if (!std::holds_alternative<T>(v->v)) return T{};
  return std::get<T>(v->v);
}

TEST(PgwireValues, ScalarsFromTextAndBinaryAgree) {
  struct Case {
    std::uint32_t type;
    std::string text;
    std::string binary;
    std::int64_t expected;
  };
  const Case ints[] = {
      {oid::int2, "-32768", be16(-32768), -32768},
      {oid::int4, "2147483647", be32(2147483647), 2147483647},
      {oid::int8, "-9223372036854775808", be64(INT64_MIN), INT64_MIN},
      {oid::oid, "4294967295", be32(-1), 4294967295LL},
  };
  for (const auto& c : ints) {
    EXPECT_EQ(decoded<std::int64_t>(c.type, Format::text, c.text), c.expected);
    EXPECT_EQ(decoded<std::int64_t>(c.type, Format::binary, c.binary), c.expected);
  }
  EXPECT_EQ(decoded<bool>(oid::boolean, Format::text, "t"), true);
  EXPECT_EQ(decoded<bool>(oid::boolean, Format::binary, std::string(1, '\0')), false);
  EXPECT_DOUBLE_EQ(decoded<double>(oid::float8, Format::text, "1.5"), 1.5);
  EXPECT_DOUBLE_EQ(decoded<double>(oid::float8, Format::binary, be64(0x3ff8000000000000LL)), 1.5);
  EXPECT_DOUBLE_EQ(decoded<double>(oid::float4, Format::binary, be32(0x3fc00000)), 1.5);
  EXPECT_TRUE(std::isinf(decoded<double>(oid::float8, Format::text, "-Infinity")));
  EXPECT_TRUE(std::isnan(decoded<double>(oid::float4, Format::text, "NaN")));
  EXPECT_EQ(decoded<Money>(oid::money, Format::text, "-$1,234.56").cents, -123456);
  EXPECT_EQ(decoded<Money>(oid::money, Format::text, "($0.05)").cents, -5);
  // Another locale's form is not guessed at: it stays text.
  EXPECT_EQ(decoded<std::string>(oid::money, Format::text, "1.234,56 \xe2\x82\xac"), "1.234,56 \xe2\x82\xac");
  EXPECT_EQ(decoded<Money>(oid::money, Format::binary, be64(123456)).cents, 123456);
  EXPECT_EQ(decoded<std::string>(oid::varchar, Format::text, "héllo"), "héllo");
  EXPECT_EQ(decoded<std::string>(99999, Format::text, "(1,2)"), "(1,2)");
}

TEST(PgwireValues, NumericBinaryBecomesItsExactText) {
  struct Case {
    std::string binary;
    const char* text;
  };
  auto numeric = [](std::int16_t ndigits, std::int16_t weight, std::uint16_t sign, std::int16_t dscale,
                    std::initializer_list<std::int16_t> digits) {
    std::string out = be16(ndigits) + be16(weight) + be16(static_cast<std::int16_t>(sign)) + be16(dscale);
    for (auto d : digits) out += be16(d);
    return out;
  };
  const Case cases[] = {
      {numeric(2, 0, 0, 2, {12, 3400}), "12.34"},
      {numeric(3, 1, 0x4000, 4, {1, 2345, 6789}), "-12345.6789"},
      {numeric(3, 1, 0x4000, 0, {1, 2345, 6789}), "-12345"},  // the display scale cuts the fraction
      {numeric(1, -1, 0, 4, {5}), "0.0005"},
      {numeric(1, 2, 0, 0, {7}), "700000000"},
      {numeric(0, 0, 0, 3, {}), "0.000"},
      {numeric(0, 0, 0xC000, 0, {}), "NaN"},
      {numeric(0, 0, 0xD000, 0, {}), "Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded<Numeric>(oid::numeric, Format::binary, c.binary).text, c.text);
  EXPECT_EQ(decoded<Numeric>(oid::numeric, Format::text, "-12.50").text, "-12.50");
}

TEST(PgwireValues, DatesAndTimesFromTextAndBinaryAgree) {
  const std::int32_t leap_day = days_from_civil(2024, 2, 29);
  EXPECT_EQ(days_from_civil(2000, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1999, 12, 31), -1);
  EXPECT_EQ(leap_day, 8825);
  EXPECT_EQ(decoded<Date>(oid::date, Format::text, "2024-02-29").days, leap_day);
  EXPECT_EQ(decoded<Date>(oid::date, Format::binary, be32(leap_day)).days, leap_day);
  EXPECT_EQ(decoded<Date>(oid::date, Format::text, "infinity").days, date_infinity);
  EXPECT_EQ(decoded<Date>(oid::date, Format::text, "0001-01-01 BC").days, days_from_civil(0, 1, 1));

  const std::int64_t t = ((12 * 60 + 34) * 60 + 56) * 1'000'000LL + 789'000;
  EXPECT_EQ(decoded<Time>(oid::time, Format::text, "12:34:56.789").micros, t);
  EXPECT_EQ(decoded<Time>(oid::time, Format::binary, be64(t)).micros, t);
  const auto tz = decoded<TimeTz>(oid::timetz, Format::text, "12:34:56.789+05:30");
  EXPECT_EQ(tz.micros, t);
  EXPECT_EQ(tz.utc_offset_seconds, 19800);
  EXPECT_EQ(decoded<TimeTz>(oid::timetz, Format::binary, be64(t) + be32(-19800)).utc_offset_seconds, 19800);

  const std::int64_t local = leap_day * day_us + t;
  EXPECT_EQ(decoded<Timestamp>(oid::timestamp, Format::text, "2024-02-29 12:34:56.789").micros, local);
  EXPECT_EQ(decoded<Timestamp>(oid::timestamp, Format::binary, be64(local)).micros, local);
  EXPECT_EQ(decoded<TimestampTz>(oid::timestamptz, Format::text, "2024-02-29 12:34:56.789+05:30").micros,
            local - 19800 * 1'000'000LL);
  EXPECT_EQ(decoded<TimestampTz>(oid::timestamptz, Format::text, "-infinity").micros, timestamp_minus_infinity);

  const auto iv = decoded<Interval>(oid::interval, Format::text, "1 year 2 mons -3 days +04:05:06.5");
  EXPECT_EQ(iv.months, 14);
  EXPECT_EQ(iv.days, -3);
  EXPECT_EQ(iv.micros, ((4 * 60 + 5) * 60 + 6) * 1'000'000LL + 500'000);
  const auto negative = decoded<Interval>(oid::interval, Format::text, "-100:00:01");
  EXPECT_EQ(negative.micros, -(100 * 3600 + 1) * 1'000'000LL);
  const auto bin = decoded<Interval>(oid::interval, Format::binary, be64(5) + be32(6) + be32(7));
  EXPECT_EQ(bin.micros, 5);
  EXPECT_EQ(bin.days, 6);
  EXPECT_EQ(bin.months, 7);
}

TEST(PgwireValues, BytesUuidNetworkBitsAndJson) {
  EXPECT_EQ(decoded<Bytes>(oid::bytea, Format::text, "\\x00ff10").data, std::string("\0\xff\x10", 3));
  EXPECT_EQ(decoded<Bytes>(oid::bytea, Format::text, "a\\\\b\\001").data, std::string("a\\b\x01", 4));
  EXPECT_EQ(decoded<Bytes>(oid::bytea, Format::binary, std::string("\0x", 2)).data, std::string("\0x", 2));

  const auto u = decoded<Uuid>(oid::uuid, Format::text, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
  EXPECT_EQ(u.bytes[0], 0xa0);
  EXPECT_EQ(u.bytes[15], 0x11);
  EXPECT_EQ(decoded<Uuid>(oid::uuid, Format::binary, std::string(reinterpret_cast<const char*>(u.bytes.data()), 16)).bytes,
            u.bytes);

  const auto net = decoded<Inet>(oid::cidr, Format::text, "10.1.0.0/16");
  EXPECT_FALSE(net.v6);
  EXPECT_EQ(net.prefix, 16);
  EXPECT_TRUE(net.cidr);
  EXPECT_EQ(net.address[1], 1);
  const auto host6 = decoded<Inet>(oid::inet, Format::text, "::1");
  EXPECT_TRUE(host6.v6);
  EXPECT_EQ(host6.prefix, 128);
  const auto bin6 = decoded<Inet>(oid::inet, Format::binary, std::string("\x03\x40\x00\x10", 4) + std::string(16, '\x01'));
  EXPECT_TRUE(bin6.v6);
  EXPECT_EQ(bin6.prefix, 64);

  const auto bits = decoded<BitString>(oid::varbit, Format::text, "101000001");
  EXPECT_EQ(bits.bit_count, 9);
  EXPECT_EQ(bits.bits, std::string("\xa0\x80", 2));
  EXPECT_EQ(decoded<BitString>(oid::bit, Format::binary, be32(9) + std::string("\xa0\x80", 2)).bits, bits.bits);

  EXPECT_EQ(decoded<Json>(oid::jsonb, Format::binary, std::string("\x01{\"a\": 1}")).text, "{\"a\": 1}");
  EXPECT_EQ(decoded<Json>(oid::json, Format::text, "[1]").text, "[1]");
}

TEST(PgwireValues, ArraysFromTextAndBinary) {
  const auto text = decoded<Array>(1009, Format::text, R"({{"a b",NULL},{"x\"y",z}})");
  EXPECT_EQ(text.dimensions, (std::vector<std::int32_t>{2, 2}));
  ASSERT_EQ(text.elements.size(), 4u);
  EXPECT_EQ(std::get<std::string>(text.elements[0].v), "a b");
  EXPECT_TRUE(text.elements[1].is_null());
  EXPECT_EQ(std::get<std::string>(text.elements[2].v), "x\"y");
  const auto quoted_null = decoded<Array>(1009, Format::text, R"({"NULL"})");
  EXPECT_EQ(std::get<std::string>(quoted_null.elements[0].v), "NULL");
  EXPECT_TRUE(decoded<Array>(1007, Format::text, "{}").elements.empty());
  EXPECT_EQ(decoded<Array>(1007, Format::text, "[0:1]={5,6}").elements.size(), 2u);

  const std::string binary = be32(1) + be32(1) + be32(23) + be32(3) + be32(1) + be32(4) + be32(7) + be32(-1) + be32(4) +
                             be32(-9);
  const auto ints = decoded<Array>(1007, Format::binary, binary);
  ASSERT_EQ(ints.elements.size(), 3u);
  EXPECT_EQ(std::get<std::int64_t>(ints.elements[0].v), 7);
  EXPECT_TRUE(ints.elements[1].is_null());
  EXPECT_EQ(std::get<std::int64_t>(ints.elements[2].v), -9);
}

TEST(PgwireValues, ArrayLowerBoundsAreKept) {
  struct Case {
    const char* text;
    std::vector<std::int32_t> dimensions;
    std::vector<std::int32_t> lower_bounds;
  };
  const Case cases[] = {
      {"{1,2}", {2}, {1}},
      {"[2:3]={1,2}", {2}, {2}},
      {"[-1:0]={1,2}", {2}, {-1}},
      {"[0:1][5:7]={{1,2,3},{4,5,6}}", {2, 3}, {0, 5}},
      {"{}", {}, {}},
  };
  for (const auto& c : cases) {
    const auto a = decoded<Array>(1007, Format::text, c.text);
    EXPECT_EQ(a.dimensions, c.dimensions) << c.text;
    EXPECT_EQ(a.lower_bounds, c.lower_bounds) << c.text;
  }
  const std::string binary = be32(1) + be32(0) + be32(23) + be32(2) + be32(2) + be32(4) + be32(1) + be32(4) + be32(2);
  EXPECT_EQ(decoded<Array>(1007, Format::binary, binary).lower_bounds, std::vector<std::int32_t>{2});
  for (const char* wrong : {"[1:3]={1,2}", "[1:2][1:2]={1,2}", "[3:2]={}", "[1:2{1,2}"}) {
    EXPECT_FALSE(decode_value(1007, Format::text, wrong)) << wrong;
  }
}

TEST(PgwireValues, CharInBinaryReadsAsItsText) {
  struct Case {
    std::string byte;
    std::string text;
  };
  const Case cases[] = {{"a", "a"}, {std::string(1, '\0'), ""}, {"\xC3", "\\303"}, {"\x80", "\\200"}};
  for (const auto& c : cases) EXPECT_EQ(decoded<std::string>(18, Format::binary, c.byte), c.text);
  EXPECT_FALSE(decode_value(18, Format::binary, ""));
}

TEST(PgwireValues, MoneyAtTheExtremesOfItsRange) {
  EXPECT_EQ(decoded<Money>(790, Format::text, "$92,233,720,368,547,758.07").cents, INT64_MAX);
  EXPECT_EQ(decoded<Money>(790, Format::text, "-$92,233,720,368,547,758.08").cents, INT64_MIN);
  EXPECT_EQ(decoded<Money>(790, Format::text, "($92,233,720,368,547,758.08)").cents, INT64_MIN);
  for (const char* beyond : {"$92,233,720,368,547,758.08", "-$92,233,720,368,547,758.09", "$1,000,000,000,000,000,000.00"}) {
    auto v = decode_value(790, Format::text, beyond);
    ASSERT_FALSE(v) << beyond;
    EXPECT_EQ(v.error().text, "invalid text money value: amount out of range");
  }
}

TEST(PgwireValues, DatesTimesAndIntervalsInEachStyle) {
  // The interval style is not needed: each one's form tells it apart.
  const auto styles = [](const char* date, const char*) { return TextStyles::from_parameters(date); };
  const std::int64_t noon = 12LL * 3600 * 1'000'000;
  const std::int64_t day = std::int64_t{days_from_civil(2026, 12, 17)};
  struct Case {
    const char* text;
    std::uint32_t type;
    TextStyles styles;
    Value expected;
  };
  const Case cases[] = {
      {"12/17/2026", 1082, styles("SQL, MDY", "postgres"), Value{Date{static_cast<std::int32_t>(day)}}},
      {"17/12/2026", 1082, styles("SQL, DMY", "postgres"), Value{Date{static_cast<std::int32_t>(day)}}},
      {"17.12.2026", 1082, styles("German, DMY", "postgres"), Value{Date{static_cast<std::int32_t>(day)}}},
      {"12-17-2026", 1082, styles("Postgres, MDY", "postgres"), Value{Date{static_cast<std::int32_t>(day)}}},
      {"Thu Dec 17 12:00:00 2026", 1114, styles("Postgres, MDY", "postgres"), Value{Timestamp{day * day_us + noon}}},
      {"Thu 17 Dec 12:00:00 2026", 1114, styles("Postgres, DMY", "postgres"), Value{Timestamp{day * day_us + noon}}},
      {"17.12.2026 12:00:00 UTC", 1184, styles("German, DMY", "postgres"), Value{TimestampTz{day * day_us + noon}}},
      {"12/17/2026 12:00:00+05", 1184, styles("SQL, MDY", "postgres"),
       Value{TimestampTz{day * day_us + noon - 5LL * 3600 * 1'000'000}}},
      {"12/17/2026 12:00:00 EST", 1184, styles("SQL, MDY", "postgres"), Value{std::string("12/17/2026 12:00:00 EST")}},
      {"@ 1 year 2 mons 3 days 4 hours 5 mins 6.5 secs ago", 1186, styles("ISO", "postgres_verbose"),
       Value{Interval{-(4LL * 3600 + 5 * 60 + 6) * 1'000'000 - 500'000, -3, -14}}},
      {"+1-2 -3 +4:05:06.5", 1186, styles("ISO", "sql_standard"),
       Value{Interval{(4LL * 3600 + 5 * 60 + 6) * 1'000'000 + 500'000, -3, 14}}},
      {"-1 2:03:04", 1186, styles("ISO", "sql_standard"), Value{Interval{-(2LL * 3600 + 3 * 60 + 4) * 1'000'000, -1, 0}}},
      {"P1Y2M-3DT4H5M-6.5S", 1186, styles("ISO", "iso_8601"),
       Value{Interval{(4LL * 3600 + 5 * 60 - 6) * 1'000'000 - 500'000, -3, 14}}},
      {"PT0S", 1186, styles("ISO", "iso_8601"), Value{Interval{}}},
  };
  for (const auto& c : cases) {
    auto v = decode_value(c.type, Format::text, c.text, c.styles);
    ASSERT_TRUE(v) << c.text << ": " << v.error().text;
    ASSERT_EQ(v->v.index(), c.expected.v.index()) << c.text;
    std::visit(
        [&](const auto& want) {
          using T = std::decay_t<decltype(want)>;
          const auto& got = std::get<T>(v->v);
          if constexpr (std::is_same_v<T, Date>) {
            EXPECT_EQ(got.days, want.days) << c.text;
          }
          if constexpr (std::is_same_v<T, Timestamp> || std::is_same_v<T, TimestampTz>) {
            EXPECT_EQ(got.micros, want.micros) << c.text;
          }
          if constexpr (std::is_same_v<T, std::string>) {
            EXPECT_EQ(got, want) << c.text;
          }
          if constexpr (std::is_same_v<T, Interval>) {
            EXPECT_EQ(got.micros, want.micros) << c.text;
            EXPECT_EQ(got.days, want.days) << c.text;
            EXPECT_EQ(got.months, want.months) << c.text;
          }
        },
        c.expected.v);
  }
  // Out of the interval's range: refused, never wrapped.
  EXPECT_FALSE(decode_value(1186, Format::text, "178956971 years", TextStyles{}));
  EXPECT_FALSE(decode_value(1186, Format::text, "P9223372036854775807H", styles("ISO", "iso_8601")));
}

TEST(PgwireValues, MalformedValuesAreErrorsNamingTheReason) {
  struct Case {
    std::uint32_t type;
    Format format;
    std::string data;
    const char* error;
  };
  const std::string numeric_head = be16(1) + be16(0) + be16(0) + be16(0);
  const Case cases[] = {
      {oid::int4, Format::binary, "abc", "invalid binary int4 value: not 4 bytes"},
      {oid::int8, Format::binary, "abc", "invalid binary int8 value: not 8 bytes"},
      {oid::interval, Format::binary, be64(0), "invalid binary interval value: not 16 bytes"},
      {oid::int4, Format::text, "12x", "invalid text integer value: not a whole number in range"},
      {oid::int2, Format::text, "", "invalid text integer value: not a whole number in range"},
      {oid::boolean, Format::binary, "\x02", "invalid binary bool value: neither 0 nor 1"},
      {oid::boolean, Format::binary, "", "invalid binary bool value: not 1 byte"},
      {oid::boolean, Format::text, "yes", "invalid text bool value: neither t nor f"},
      {oid::float8, Format::text, "1.5.5", "invalid text float value: text after the number"},
      {oid::float8, Format::text, "x", "invalid text float value: not a number in range"},
      {oid::numeric, Format::binary, be16(0), "invalid binary numeric value: truncated header"},
      {oid::numeric, Format::binary, be16(-1) + be16(0) + be16(0) + be16(0), "invalid binary numeric value: negative digit count"},
      {oid::numeric, Format::binary, be16(0) + be16(0) + be16(0) + be16(-1), "invalid binary numeric value: negative display scale"},
      {oid::numeric, Format::binary, numeric_head, "invalid binary numeric value: digits do not match their count"},
      {oid::numeric, Format::binary, be16(1) + be16(0) + be16(static_cast<std::int16_t>(0xC000)) + be16(0) + be16(1),
       "invalid binary numeric value: digits on NaN or infinity"},
      {oid::numeric, Format::binary, be16(0) + be16(0) + be16(0x1000) + be16(0), "invalid binary numeric value: unknown sign"},
      {oid::numeric, Format::binary, numeric_head + be16(10000), "invalid binary numeric value: digit group out of range"},
      {oid::date, Format::text, "2024-13-01", "invalid text date value: malformed date"},
      {oid::date, Format::text, "2024-01-01 AD", "invalid text date value: text after the value"},
      {oid::time, Format::text, "25:00", "invalid text time value: malformed time of day"},
      {oid::time, Format::text, "10:00:00x", "invalid text time value: text after the value"},
      {oid::timetz, Format::text, "10:00:00", "invalid text timetz value: malformed time zone offset"},
      {oid::timetz, Format::text, "1:00:00+01", "invalid text timetz value: malformed time of day"},
      {oid::timetz, Format::text, "10:00:00+01x", "invalid text timetz value: text after the value"},
      {oid::timestamp, Format::text, "2024-01-01T00:00:00", "invalid text timestamp value: no time after the date"},
      {oid::timestamp, Format::text, "20-01-01 00:00:00", "invalid text timestamp value: malformed date"},
      {oid::timestamp, Format::text, "2024-01-01 0:00:00", "invalid text timestamp value: malformed time of day"},
      {oid::timestamp, Format::text, "2024-01-01 00:00:00 AD", "invalid text timestamp value: text after the value"},
      {oid::timestamptz, Format::text, "2024-01-01 00:00:00", "invalid text timestamptz value: malformed time zone offset"},
      {oid::uuid, Format::text, "a0eebc99", "invalid text uuid value: fewer than 16 bytes"},
      {oid::uuid, Format::text, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a1", "invalid text uuid value: odd number of hex digits"},
      {oid::uuid, Format::text, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11ff", "invalid text uuid value: more than 16 bytes"},
      {oid::uuid, Format::text, "z0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "invalid text uuid value: not a hex digit"},
      {oid::bytea, Format::text, "\\x0", "invalid text bytea value: odd number of hex digits"},
      {oid::bytea, Format::text, "\\xzz", "invalid text bytea value: not a hex digit"},
      {oid::bytea, Format::text, "a\\9", "invalid text bytea value: malformed escape"},
      {oid::inet, Format::text, "300.1.1.1", "invalid text inet value: malformed address"},
      {oid::inet, Format::text, "10.1.1.1/33", "invalid text inet value: malformed prefix length"},
      {oid::inet, Format::binary, std::string("\x02\x21\x00\x04\x01\x02\x03\x04", 8), "invalid binary inet value: prefix longer than the address"},
      {oid::inet, Format::binary, std::string("\x02\x20\x00", 3), "invalid binary inet value: truncated header"},
      {oid::inet, Format::binary, std::string("\x05\x20\x00\x04\x01\x02\x03\x04", 8), "invalid binary inet value: unknown address family"},
      {oid::inet, Format::binary, std::string("\x02\x20\x02\x04\x01\x02\x03\x04", 8), "invalid binary inet value: cidr flag is neither 0 nor 1"},
      {oid::inet, Format::binary, std::string("\x02\x20\x00\x10\x01\x02\x03\x04", 8), "invalid binary inet value: address length does not match the family"},
      {oid::inet, Format::binary, std::string("\x02\x20\x00\x04\x01\x02\x03", 7), "invalid binary inet value: address bytes do not match their length"},
      {oid::bit, Format::binary, be32(20) + "a", "invalid binary bit value: bytes do not match the bit count"},
      {oid::bit, Format::binary, "ab", "invalid binary bit value: no bit count"},
      {oid::bit, Format::binary, be32(-1), "invalid binary bit value: negative bit count"},
      {oid::bit, Format::text, "0120", "invalid text bit value: a digit other than 0 or 1"},
      {oid::jsonb, Format::binary, "\x02{}", "invalid binary jsonb value: unknown version"},
      {oid::jsonb, Format::binary, "", "invalid binary jsonb value: no version byte"},
      {oid::money, Format::text, "$", "invalid text money value: no digits"},
      {oid::money, Format::text, "99999999999999999999", "invalid text money value: amount out of range"},
      {oid::interval, Format::text, "3 fortnights", "invalid text interval value: unknown unit"},
      {oid::interval, Format::text, "3", "invalid text interval value: number without a unit"},
      {oid::interval, Format::text, "x days", "invalid text interval value: malformed number"},
      {oid::interval, Format::text, "x:00:00", "invalid text interval value: malformed hours"},
      {oid::interval, Format::text, "01:0x:00", "invalid text interval value: malformed time part"},
      {1007, Format::text, "{1,2", "invalid text array value: ends inside the array"},
      {1007, Format::text, "{{1,2},{3}}", "invalid text array value: sub-arrays of different lengths"},
      {1007, Format::text, "1,2}", "invalid text array value: no opening brace"},
      {1007, Format::text, "[0:1]{1,2}", "invalid text array value: bounds without '='"},
      {1007, Format::text, "{1,2}x", "invalid text array value: text after the closing brace"},
      {1007, Format::text, "{1 2}", "invalid text array value: an element is not a valid value"},
      {1007, Format::text, "{1,,2}", "invalid text array value: empty element"},
      {1007, Format::text, "{1\"2}", "invalid text array value: an element is not a valid value"},
      {1009, Format::text, "{\"ab}", "invalid text array value: unterminated quoted element"},
      {1009, Format::text, "{a\\", "invalid text array value: backslash at the end"},
      {1009, Format::text, "{{{{{{{a}}}}}}}", "invalid text array value: nested too deeply"},
      {1009, Format::text, "{{a}b}", "invalid text array value: no comma or closing brace after an element"},
      {1007, Format::binary, be32(1) + be32(0), "invalid binary array value: truncated header"},
      {1007, Format::binary, be32(-1) + be32(0) + be32(23), "invalid binary array value: negative dimension count"},
      {1007, Format::binary, be32(7) + be32(0) + be32(23), "invalid binary array value: too many dimensions"},
      {1007, Format::binary, be32(1) + be32(2) + be32(23), "invalid binary array value: null flag is neither 0 nor 1"},
      {1007, Format::binary, be32(1) + be32(0) + be32(23) + be32(1), "invalid binary array value: truncated dimension"},
      {1007, Format::binary, be32(1) + be32(0) + be32(23) + be32(-1) + be32(1), "invalid binary array value: negative dimension size"},
      {1007, Format::binary, be32(1) + be32(0) + be32(23) + be32(1000000) + be32(1), "invalid binary array value: element count exceeds body"},
      {1007, Format::binary, be32(1) + be32(0) + be32(23) + be32(1) + be32(1) + be32(-2), "invalid binary array value: negative element length"},
      {1007, Format::binary, be32(1) + be32(0) + be32(23) + be32(1) + be32(1) + be32(9) + "ab", "invalid binary array value: element longer than the value"},
      {1007, Format::binary, be32(1) + be32(0) + be32(23) + be32(1) + be32(1) + be32(-1) + "x", "invalid binary array value: bytes after the last element"},
      {1007, Format::binary, be32(1) + be32(0) + be32(23) + be32(1) + be32(1) + be32(2) + "ab", "invalid binary int4 value: not 4 bytes"},
  };
  for (const auto& c : cases) {
    auto v = decode_value(c.type, c.format, c.data);
    ASSERT_FALSE(v) << c.error;
    EXPECT_EQ(v.error().kind, ErrorKind::protocol);
    EXPECT_EQ(v.error().text, c.error);
  }
}

}  // namespace
}  // namespace pgwire
