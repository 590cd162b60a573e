// Queries against the real PostgreSQL test server: simple and extended protocol, pipelining,
// describe, every listed type, notices, deadlines, cancel, COPY and row streaming.
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include <cmath>

#include "async_support.hpp"
#include "pgwire/types.hpp"

namespace pgwire {
namespace {

using test::run_async;
using test::seconds;

ConnectOptions options_for(const ondrel::testing::PostgresServer& pg) {
  ConnectOptions o;
  o.host = "localhost";
  o.address = pg.host;
  o.port = static_cast<std::uint16_t>(pg.port);
  o.user = pg.user;
  o.database = pg.database;
  o.password = pg.password;
  o.tls = TlsNegotiation::require;
  TlsSettings settings;
  settings.verify = TlsVerify::full;
  settings.roots_pem.push_back(test::read_file(pg.ca_file));
  o.tls_connector = *TlsConnector::build(settings);
  return o;
}

asio::awaitable<std::unique_ptr<Connection>> open(const ondrel::testing::PostgresServer& pg, asio::any_io_executor ex) {
  auto conn = co_await Connection::connect(ex, options_for(pg), seconds(10));
  EXPECT_TRUE(conn) << (conn ? "" : conn.error().text);
  co_return conn ? std::move(*conn) : nullptr;
}

TEST(PgwireServer, SimpleQueryAndErrorWithAllFields) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto r = co_await c->simple_query(
        "create temp table t (id int primary key, email text constraint email_set check (email <> '')); "
        "insert into t values (1, 'a'), (2, 'b'); select id, email from t order by id",
        seconds(10));
    CO_ASSERT(r);
    CO_ASSERT(r->statements.size() == 3u);
    EXPECT_EQ(r->statements[1].command_tag, std::string("INSERT 0 2"));
    EXPECT_EQ(r->statements[2].rows.size(), 2u);
    EXPECT_EQ(r->statements[2].rows.cell(1, 1), std::optional<std::string_view>("b"));

    auto dup = co_await c->simple_query("insert into t values (1, 'x')", seconds(10));
    CO_ASSERT(!dup);
    EXPECT_EQ(dup.error().kind, ErrorKind::server);
    const auto& m = *dup.error().server;
    EXPECT_EQ(m.sqlstate(), std::string("23505"));
    EXPECT_EQ(m.severity(), std::string("ERROR"));
    EXPECT_EQ(m.table(), std::string("t"));
    EXPECT_EQ(m.constraint(), std::string("t_pkey"));
    EXPECT_FALSE(m.schema().empty());
    EXPECT_EQ(m.detail(), std::string("Key (id)=(1) already exists."));

    auto syntax = co_await c->simple_query("select * fro t", seconds(10));
    CO_ASSERT(!syntax);
    EXPECT_EQ(syntax.error().sqlstate(), std::string("42601"));
    EXPECT_EQ(syntax.error().server->position(), std::string("10"));

    auto check = co_await c->simple_query("insert into t values (3, '')", seconds(10));
    CO_ASSERT(!check);
    EXPECT_EQ(check.error().server->constraint(), std::string("email_set"));
    // The connection stays usable after server errors.
    auto again = co_await c->simple_query("select count(*) from t", seconds(10));
    CO_ASSERT(again);
    EXPECT_EQ(again->statements[0].rows.cell(0, 0), std::optional<std::string_view>("2"));
    EXPECT_FALSE(c->broken());
  });
}

TEST(PgwireServer, PipelineWhoseSecondStatementFails) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    std::vector<Request> requests;
    std::vector<ParamValue> first;
    first.push_back(param_int4(41));
    std::vector<ParamValue> second;
    second.push_back(param_text("0"));
    requests.push_back(Request::extended("select $1::int + 1", std::move(first)));
    requests.push_back(Request::extended("select 1 / $1::int", std::move(second)));
    requests.push_back(Request::simple("select 'third'"));
    auto results = co_await c->pipeline(std::move(requests), seconds(10));
    CO_ASSERT(results);
    CO_ASSERT(results->size() == 3u);
    CO_ASSERT((*results)[0]);
    EXPECT_EQ((*results)[0]->statements[0].rows.cell(0, 0), std::optional<std::string_view>("42"));
    CO_ASSERT(!(*results)[1]);
    EXPECT_EQ((*results)[1].error().sqlstate(), std::string("22012"));
    CO_ASSERT((*results)[2]);
    EXPECT_EQ((*results)[2]->statements[0].rows.cell(0, 0), std::optional<std::string_view>("third"));
  });
}

TEST(PgwireServer, DescribeGivesParameterAndResultTypes) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto d = co_await c->describe("select $1::int + 1 as next, $2::text as label, now() as at", {}, seconds(10));
    CO_ASSERT(d);
    EXPECT_EQ(d->parameter_types, (std::vector<std::uint32_t>{oid::int4, oid::text}));
    CO_ASSERT(d->columns.size() == 3u);
    EXPECT_EQ(d->columns[0].name, std::string("next"));
    EXPECT_EQ(d->columns[0].type_oid, oid::int4);
    EXPECT_EQ(d->columns[2].type_oid, oid::timestamptz);
    auto none = co_await c->describe("set lock_timeout = 0", {}, seconds(10));
    CO_ASSERT(none);
    EXPECT_TRUE(none->columns.empty());
    auto bad = co_await c->describe("select from nowhere_at_all", {}, seconds(10));
    CO_ASSERT(!bad);
    EXPECT_EQ(bad.error().sqlstate(), std::string("42P01"));
  });
}

// Compares a value decoded from text with the same value decoded from binary.
void expect_same_value(const Value& a, const Value& b) {
  ASSERT_EQ(a.v.index(), b.v.index());
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        const auto& y = std::get<X>(b.v);
        if constexpr (std::is_same_v<X, Numeric> || std::is_same_v<X, Json>) {
          EXPECT_EQ(x.text, y.text);
        } else if constexpr (std::is_same_v<X, Bytes>) {
          EXPECT_EQ(x.data, y.data);
        } else if constexpr (std::is_same_v<X, Date>) {
          EXPECT_EQ(x.days, y.days);
        } else if constexpr (std::is_same_v<X, Money>) {
          EXPECT_EQ(x.cents, y.cents);
        } else if constexpr (std::is_same_v<X, Time> || std::is_same_v<X, Timestamp> || std::is_same_v<X, TimestampTz>) {
          EXPECT_EQ(x.micros, y.micros);
        } else if constexpr (std::is_same_v<X, TimeTz>) {
          EXPECT_EQ(x.micros, y.micros);
          EXPECT_EQ(x.utc_offset_seconds, y.utc_offset_seconds);
        } else if constexpr (std::is_same_v<X, Interval>) {
          EXPECT_EQ(x.micros, y.micros);
          EXPECT_EQ(x.days, y.days);
          EXPECT_EQ(x.months, y.months);
        } else if constexpr (std::is_same_v<X, Uuid>) {
          EXPECT_EQ(x.bytes, y.bytes);
        } else if constexpr (std::is_same_v<X, Inet>) {
          EXPECT_EQ(x.v6, y.v6);
          EXPECT_EQ(x.prefix, y.prefix);
          EXPECT_EQ(x.cidr, y.cidr);
          EXPECT_EQ(x.address, y.address);
        } else if constexpr (std::is_same_v<X, BitString>) {
          EXPECT_EQ(x.bit_count, y.bit_count);
          EXPECT_EQ(x.bits, y.bits);
        } else if constexpr (std::is_same_v<X, Array>) {
          EXPECT_EQ(x.dimensions, y.dimensions);
          EXPECT_EQ(x.lower_bounds, y.lower_bounds);
          ASSERT_EQ(x.elements.size(), y.elements.size());
          for (std::size_t k = 0; k < x.elements.size(); ++k) expect_same_value(x.elements[k], y.elements[k]);
        } else if constexpr (std::is_same_v<X, Null>) {
        } else if constexpr (std::is_same_v<X, double>) {
          EXPECT_DOUBLE_EQ(x, y);
        } else {
          EXPECT_EQ(x, y);
        }
      },
      a.v);
}

void expect_same_column(std::uint32_t type, const Value& a, const Value& b) {
  SCOPED_TRACE(type);
  expect_same_value(a, b);
}

// Each listed type, read in text and in binary, must decode to the same value.
TEST(PgwireServer, EveryListedTypeDecodesAlikeInTextAndBinary) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const char* sql =
      "select 1::int2, 2::int4, 3::int8, 1.5::float4, 2.25::float8, 12345.678900::numeric, 'NaN'::numeric, true, "
      "'txt'::text, 'vc'::varchar, 'bp'::char(3), 'nm'::name, '\\x00ff'::bytea, '2024-02-29'::date, "
      "'12:34:56.5'::time, '12:34:56+05:30'::timetz, '2024-02-29 12:34:56.25'::timestamp, "
      "'2024-02-29 12:34:56.25+02'::timestamptz, '1 year 2 mons -3 days 04:05:06.5'::interval, "
      "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid, '{\"a\": [1, 2]}'::json, '{\"a\": [1, 2]}'::jsonb, "
      "array[1, null, 3]::int4[], array['x y', 'z\"q']::text[], '192.168.0.1/24'::inet, '10.0.0.0/8'::cidr, "
      "'::1'::inet, B'1010'::bit(4), B'101'::varbit, 12.34::money, 26::oid, '(1,2)'::point, "
      "'infinity'::timestamptz, null::int4";
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    // Intervals and timestamps in text depend on these settings; fix them for the comparison.
    CO_ASSERT(co_await c->simple_query("set intervalstyle = postgres; set datestyle = ISO; set timezone = 'UTC'; "
                                       "set lc_monetary = 'C'",
                                       seconds(10)));
    auto text = co_await c->execute(Request::extended(sql, {}, Format::text), seconds(10));
    auto binary = co_await c->execute(Request::extended(sql, {}, Format::binary), seconds(10));
    CO_ASSERT(text && binary);
    const auto& t = text->statements[0];
    const auto& b = binary->statements[0];
    CO_ASSERT(t.rows.size() == 1u && b.rows.size() == 1u);
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      auto tv = t.value(0, i);
      auto bv = b.value(0, i);
      if (!tv || !bv) {
        ADD_FAILURE() << (tv ? bv.error().text : tv.error().text);
        continue;
      }
      if (t.columns[i].type_oid == 600) {
        // point is not a listed type: its text survives, its binary stays bytes.
        EXPECT_EQ(std::get<std::string>(tv->v), std::string("(1,2)"));
        continue;
      }
      expect_same_column(t.columns[i].type_oid, *tv, *bv);
    }
    // Spot checks against known values.
    EXPECT_EQ(std::get<Numeric>(t.value(0, 5)->v).text, std::string("12345.678900"));
    EXPECT_EQ(std::get<Numeric>(b.value(0, 6)->v).text, std::string("NaN"));
    EXPECT_EQ(std::get<TimeTz>(b.value(0, 15)->v).utc_offset_seconds, 19800);
    EXPECT_EQ(std::get<TimestampTz>(b.value(0, 17)->v).micros,
              std::int64_t{days_from_civil(2024, 2, 29)} * 86'400'000'000LL + (10 * 3600 + 34 * 60 + 56) * 1'000'000LL + 250'000);
    EXPECT_EQ(std::get<Money>(b.value(0, 29)->v).cents, 1234);
    EXPECT_EQ(std::get<std::string>(std::get<Array>(b.value(0, 23)->v).elements[1].v), std::string("z\"q"));
    EXPECT_TRUE(b.value(0, t.columns.size() - 1)->is_null());
  });
}

// A user's SET in an editor may change how the server writes dates, times and intervals: every
// style must read as the binary form does.
TEST(PgwireServer, EveryDateAndIntervalStyleReadsLikeBinary) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const char* sql =
      "select '2026-12-17'::date, '0044-03-15 BC'::date, '2026-02-03 04:05:06.789'::timestamp, "
      "'12026-01-31 23:59:59'::timestamp, '2026-12-17 10:20:30.5+00'::timestamptz, "
      "'0010-07-04 01:02:03+00 BC'::timestamptz, 'infinity'::timestamp, '1 year 2 mons -3 days 04:05:06.5'::interval, "
      "'-1 day +02:00:00'::interval, '0'::interval, '-00:00:01.25'::interval, '-1 year -2 mons'::interval, "
      "'100000 hours 3 secs'::interval, '1 day -00:00:00.000001'::interval, '-7 days -03:00:00'::interval, "
      "'12:34:56.5'::time, '12:34:56+05:30'::timetz, array['2026-01-02','2026-03-04']::date[]";
  const char* date_styles[] = {"ISO, MDY", "ISO, DMY", "SQL, MDY", "SQL, DMY", "German", "Postgres, MDY",
                               "Postgres, DMY", "Postgres, YMD"};
  const char* interval_styles[] = {"postgres", "postgres_verbose", "sql_standard", "iso_8601"};
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await c->simple_query("set timezone = 'UTC'", seconds(10)));
    auto binary = co_await c->execute(Request::extended(sql, {}, Format::binary), seconds(10));
    CO_ASSERT(binary);
    const auto& b = binary->statements[0];
    for (const char* date_style : date_styles) {
      for (const char* interval_style : interval_styles) {
        SCOPED_TRACE(std::string(date_style) + " / " + interval_style);
        const std::string set = std::string("set datestyle = '") + date_style + "'; set intervalstyle = " + interval_style;
        CO_ASSERT(co_await c->simple_query(set, seconds(10)));
        auto text = co_await c->simple_query(sql, seconds(10));
        CO_ASSERT(text && text->statements.size() == 1u);
        const auto& t = text->statements[0];
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
          auto tv = t.value(0, i);
          auto bv = b.value(0, i);
          if (!tv) {
            ADD_FAILURE() << "column " << i << " " << *t.rows.cell(0, i) << ": " << tv.error().text;
            continue;
          }
          SCOPED_TRACE(std::string(*t.rows.cell(0, i)));
          expect_same_value(*tv, *bv);
        }
      }
    }
    // The server reports a changed style only after the whole query: values that follow the SET
    // in the same query are read by their own form.
    auto same_query = co_await c->simple_query(
        "set datestyle = 'ISO, MDY'; set intervalstyle = postgres; select 1; set datestyle = 'German'; "
        "set intervalstyle = sql_standard; select '2026-12-17'::date, '-1 day -02:03:04'::interval",
        seconds(10));
    CO_ASSERT(same_query && same_query->statements.size() == 6u);
    const auto& late = same_query->statements[5];
    EXPECT_EQ(std::string(*late.rows.cell(0, 0)), "17.12.2026");
    auto late_date = late.value(0, 0);
    auto late_interval = late.value(0, 1);
    CO_ASSERT(late_date && late_interval);
    EXPECT_EQ(std::get<Date>(late_date->v).days, days_from_civil(2026, 12, 17));
    EXPECT_EQ(std::get<Interval>(late_interval->v).days, -1);
    EXPECT_EQ(std::get<Interval>(late_interval->v).micros, -(2LL * 3600 + 3 * 60 + 4) * 1'000'000);
    // A zone the server names by an abbreviation has no known offset: the text is kept as it is.
    auto named = co_await c->simple_query(
        "set datestyle = 'SQL, DMY'; set timezone = 'Europe/Berlin'; select '2026-12-17 10:00:00+00'::timestamptz",
        seconds(10));
    CO_ASSERT(named && named->statements.size() == 3u);
    auto kept = named->statements[2].value(0, 0);
    CO_ASSERT(kept);
    EXPECT_EQ(std::get<std::string>(kept->v), "17/12/2026 11:00:00 CET");
  });
}

TEST(PgwireServer, SimpleQueryKeepsTheStatementsBeforeAFailingOne) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto r = co_await c->simple_query("select 1 as a union all select 2; select 1 / 0; select 3", seconds(10));
    CO_ASSERT(!r);
    EXPECT_EQ(r.error().sqlstate(), std::string("22012"));
    CO_ASSERT(r.error().completed != nullptr);
    const auto& completed = *r.error().completed;
    CO_ASSERT(completed.statements.size() == 1u);
    EXPECT_EQ(completed.statements[0].command_tag, "SELECT 2");
    EXPECT_EQ(completed.statements[0].rows.size(), 2u);
    EXPECT_EQ(completed.statements[0].rows.cell(1, 0), std::optional<std::string_view>("2"));
    // A statement that fails part-way through its rows did not complete: none of it is kept.
    auto midway = co_await c->simple_query(
        "select 7; select 10 / (3 - g) from generate_series(1, 5) g", seconds(10));
    CO_ASSERT(!midway && midway.error().completed);
    EXPECT_EQ(midway.error().completed->statements.size(), 1u);
    auto after = co_await c->simple_query("select 'usable'", seconds(10));
    EXPECT_TRUE(after);
  });
}

TEST(PgwireServer, CopyToStdoutThroughAQueryIsRefusedAndTheConnectionStaysUsable) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    const std::string copy = "copy (select g from generate_series(1, 1000) g) to stdout";
    auto simple = co_await c->simple_query("select 1; " + copy, seconds(10));
    CO_ASSERT(!simple);
    EXPECT_EQ(simple.error().kind, ErrorKind::usage);
    EXPECT_EQ(simple.error().text, "COPY TO STDOUT hands its data only to a copy operation; this request dropped it");
    CO_ASSERT(simple.error().completed);
    EXPECT_EQ(simple.error().completed->statements.front().rows.cell(0, 0), std::optional<std::string_view>("1"));
    auto extended = co_await c->execute(Request::extended(copy), seconds(10));
    CO_ASSERT(!extended);
    EXPECT_EQ(extended.error().kind, ErrorKind::usage);
    EXPECT_FALSE(c->broken());
    auto after = co_await c->simple_query("select 'usable'", seconds(10));
    CO_ASSERT(after);
    EXPECT_EQ(after->statements[0].rows.cell(0, 0), std::optional<std::string_view>("usable"));
  });
}

TEST(PgwireServer, ReadBufferIsGivenBackOnceTheRequestEnds) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto big = co_await c->simple_query("select repeat('x', 30 * 1024 * 1024)", seconds(30));
    CO_ASSERT(big);
    EXPECT_EQ(big->statements[0].rows.cell(0, 0)->size(), 30u * 1024 * 1024);
    EXPECT_LE(c->read_buffer_capacity(), 1024u * 1024) << "the idle connection still holds the large message's room";
  });
}

TEST(PgwireServer, TypedParametersInTextAndBinary) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    // Braced lists inside a co_await expression trip g++ 12, so the request is built first.
    std::vector<ParamValue> params;
    params.push_back(param_int8(1LL << 40));
    params.push_back(param_float8(3.0));
    params.push_back(param_bool(true));
    params.push_back(param_bytea(std::string("\0\x01", 2)));
    params.push_back(param_text("it's"));
    params.push_back(param_null());
    const std::vector<std::uint32_t> types{oid::int8, oid::float8, oid::boolean, oid::bytea, oid::text, oid::int4};
    auto request = Request::extended("select $1::int8 * 2, $2::float8 / 2, $3::bool, $4::bytea, $5::text, $6::int4 is null",
                                     std::move(params), Format::binary, types);
    auto r = co_await c->execute(std::move(request), seconds(10));
    CO_ASSERT(r);
    const auto& s = r->statements[0];
    EXPECT_EQ(std::get<std::int64_t>(s.value(0, 0)->v), 1LL << 41);
    EXPECT_DOUBLE_EQ(std::get<double>(s.value(0, 1)->v), 1.5);
    EXPECT_TRUE(std::get<bool>(s.value(0, 2)->v));
    EXPECT_EQ(std::get<Bytes>(s.value(0, 3)->v).data, std::string("\0\x01", 2));
    EXPECT_EQ(std::get<std::string>(s.value(0, 4)->v), std::string("it's"));
    EXPECT_TRUE(std::get<bool>(s.value(0, 5)->v));
  });
}

TEST(PgwireServer, NoticesAndNotificationsReachTheirHandlers) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    std::vector<std::string> notices;
    c->set_notice_handler([&](const ServerMessage& m) { notices.emplace_back(std::string(m.message()) + "|" + std::string(m.hint())); });
    CO_ASSERT(co_await c->simple_query(
        "do $$ begin raise notice 'one'; raise notice 'two' using hint = 'h'; raise warning 'three'; end $$",
        seconds(10)));
    EXPECT_EQ(notices, (std::vector<std::string>{"one|", "two|h", "three|"}));

    CO_ASSERT(co_await c->simple_query("listen jobs; notify jobs, 'dropped'", seconds(10)));
    std::vector<std::string> payloads;
    c->set_notification_handler([&](const Notification& n) { payloads.emplace_back(n.payload); });
    CO_ASSERT(co_await c->simple_query("notify jobs, 'kept'", seconds(10)));
    EXPECT_EQ(payloads, (std::vector<std::string>{"kept"}));
  });
}

TEST(PgwireServer, DeadlineBreaksTheConnectionAndItRefusesFurtherUse) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto slow = co_await c->simple_query("select pg_sleep(5)", ondrel::Limits::within(std::chrono::milliseconds(200)));
    CO_ASSERT(!slow);
    EXPECT_EQ(slow.error().kind, ErrorKind::timeout);
    EXPECT_TRUE(c->broken());
    auto next = co_await c->simple_query("select 1", seconds(5));
    CO_ASSERT(!next);
    EXPECT_EQ(next.error().kind, ErrorKind::broken);

    auto d = co_await open(pg, ex);
    CO_ASSERT(d);
    ondrel::CancelToken token;
    asio::steady_timer timer(ex, std::chrono::milliseconds(100));
    timer.async_wait([token](std::error_code) { token.cancel(); });
    // Braced temporaries inside a co_await expression are destroyed twice by g++ 12.
    const ondrel::Limits limits = ondrel::Limits::within(std::chrono::seconds(20), token);
    auto stopped = co_await d->simple_query("select pg_sleep(5)", limits);
    CO_ASSERT(!stopped);
    EXPECT_EQ(stopped.error().kind, ErrorKind::cancelled);
    EXPECT_TRUE(d->broken());
  });
}

TEST(PgwireServer, CancelRequestStopsARunningStatement) {
  ONDREL_REQUIRE_POSTGRES(pg);
  using namespace asio::experimental::awaitable_operators;
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto target = c->cancel_target();
    EXPECT_TRUE(target.tls);
    auto run = [&]() -> asio::awaitable<Result<QueryResult>> {
      co_return co_await c->simple_query("select pg_sleep(30)", seconds(20));
    };
    auto cancel = [&]() -> asio::awaitable<Result<void>> {
      asio::steady_timer wait(ex, std::chrono::milliseconds(300));
      co_await wait.async_wait(asio::use_awaitable);
      co_return co_await send_cancel_request(ex, target, seconds(5));
    };
    auto [statement, sent] = co_await (run() && cancel());
    EXPECT_TRUE(sent) << (sent ? "" : sent.error().text);
    CO_ASSERT(!statement);
    // Stopped by the server's cancel, long before the statement's own 20 s limit.
    EXPECT_EQ(statement.error().sqlstate(), std::string("57014"));
    EXPECT_FALSE(c->broken());
    auto after = co_await c->simple_query("select 1", seconds(5));
    EXPECT_TRUE(after);
  });
}

TEST(PgwireServer, CopyInAndOutOfAHundredThousandRows) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await c->simple_query("create temp table copied (n int, label text)", seconds(10)));
    auto in = co_await c->copy_in("copy copied from stdin", seconds(10));
    CO_ASSERT(in);
    std::string chunk;
    for (int i = 1; i <= 100000; ++i) {
      chunk += std::to_string(i) + "\trow " + std::to_string(i) + "\n";
      if (chunk.size() > 32768 || i == 100000) {
        CO_ASSERT(co_await in->write(chunk, seconds(10)));
        chunk.clear();
      }
    }
    auto rows = co_await in->finish(seconds(30));
    CO_ASSERT(rows);
    EXPECT_EQ(*rows, 100000u);

    auto out = co_await c->copy_out("copy (select n, label from copied order by n) to stdout", seconds(10));
    CO_ASSERT(out);
    std::string data;
    std::size_t lines = 0;
    std::string last;
    for (;;) {
      data.clear();
      auto more = co_await out->next(data, seconds(10));
      CO_ASSERT(more);
      if (!*more) break;
      ++lines;
      last = data;
    }
    EXPECT_EQ(lines, 100000u);
    EXPECT_EQ(last, std::string("100000\trow 100000\n"));
    EXPECT_EQ(out->command_tag(), std::string("COPY 100000"));

    // A bad row fails the copy with the server's error; an aborted copy leaves nothing behind.
    auto bad = co_await c->copy_in("copy copied from stdin", seconds(10));
    CO_ASSERT(bad);
    CO_ASSERT(co_await bad->write("x\ty\n", seconds(10)));
    auto refused = co_await bad->finish(seconds(10));
    CO_ASSERT(!refused);
    EXPECT_EQ(refused.error().sqlstate(), std::string("22P02"));
    auto aborted = co_await c->copy_in("copy copied from stdin", seconds(10));
    CO_ASSERT(aborted);
    CO_ASSERT(co_await aborted->write("7\tseven\n", seconds(10)));
    CO_ASSERT(co_await aborted->abort("changed my mind", seconds(10)));
    auto count = co_await c->simple_query("select count(*) from copied", seconds(10));
    CO_ASSERT(count);
    EXPECT_EQ(count->statements[0].rows.cell(0, 0), std::optional<std::string_view>("100000"));
  });
}

TEST(PgwireServer, CopyCallsRefuseOtherStatements) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    // A query run to its end is refused, and the connection stays usable.
    auto out = co_await c->copy_out("select 1", seconds(10));
    CO_ASSERT(!out);
    EXPECT_EQ(out.error().text, "the statement is not a COPY TO STDOUT");
    EXPECT_FALSE(c->broken());
    // A server error wins over the refusal.
    auto failed = co_await c->copy_out("select 1/0", seconds(10));
    CO_ASSERT(!failed);
    EXPECT_EQ(failed.error().sqlstate(), std::string("22012"));
    EXPECT_FALSE(c->broken());
    // Rows where copy data was due leave the protocol out of step: the connection is given up.
    auto in = co_await c->copy_in("select 1", seconds(10));
    CO_ASSERT(!in);
    EXPECT_EQ(in.error().text, "not a COPY FROM STDIN");
    EXPECT_TRUE(c->broken());
  });
}

TEST(PgwireServer, StreamingTwoMillionRowsToASlowConsumerKeepsMemoryFlat) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto stream = co_await c->stream(
        Request::extended("select g, repeat('x', 40) from generate_series(1, 2000000) g", {}, Format::binary),
        seconds(10));
    CO_ASSERT(stream);
    CO_ASSERT(stream->columns().size() == 2u);
    // The other operations wait for the stream.
    auto refused = co_await c->simple_query("select 1", seconds(1));
    CO_ASSERT(!refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::usage);

    RowBatch batch;
    std::int64_t expected = 1;
    std::size_t batches = 0;
    std::size_t largest_batch = 0;
    std::size_t largest_buffer = 0;
    asio::steady_timer pause(ex);
    for (;;) {
      auto more = co_await stream->next(batch, 1000, seconds(30));
      CO_ASSERT(more);
      for (std::size_t r = 0; r < batch.size(); ++r) {
        auto v = decode_value(stream->columns()[0].type_oid, Format::binary, *batch.cell(r, 0));
        if (!v || std::get<std::int64_t>(v->v) != expected) {
          ADD_FAILURE() << "row " << expected << " out of order";
          co_return;
        }
        ++expected;
      }
      largest_batch = std::max(largest_batch, batch.capacity_bytes());
      largest_buffer = std::max(largest_buffer, c->read_buffer_capacity());
      // A slow consumer: the server waits on TCP flow control meanwhile.
      if (++batches % 200 == 0) {
        pause.expires_after(std::chrono::milliseconds(20));
        co_await pause.async_wait(asio::use_awaitable);
      }
      if (!*more) break;
    }
    EXPECT_EQ(expected, 2000001);
    EXPECT_EQ(stream->command_tag(), std::string("SELECT 2000000"));
    // One batch of 1000 rows and one read buffer, whatever the result size.
    EXPECT_LT(largest_batch, 256u * 1024u);
    EXPECT_LT(largest_buffer, 256u * 1024u);
    auto after = co_await c->simple_query("select 1", seconds(5));
    EXPECT_TRUE(after);
  });
}

TEST(PgwireServer, DroppingAnUnfinishedStreamBreaksTheConnection) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    {
      auto stream = co_await c->stream(Request::simple("select generate_series(1, 100000)"), seconds(10));
      CO_ASSERT(stream);
      RowBatch batch;
      CO_ASSERT(co_await stream->next(batch, 10, seconds(10)));
    }
    EXPECT_TRUE(c->broken());
    auto next = co_await c->simple_query("select 1", seconds(5));
    CO_ASSERT(!next);
    EXPECT_EQ(next.error().kind, ErrorKind::broken);

    auto d = co_await open(pg, ex);
    CO_ASSERT(d);
    d->abort();
    EXPECT_TRUE(d->broken());
    EXPECT_FALSE(d->poll());
    auto refused = co_await d->simple_query("select 1", seconds(5));
    CO_ASSERT(!refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::broken);
  });
}

}  // namespace
}  // namespace pgwire

namespace pgwire {
namespace {

TEST(PgwireServer, PollBetweenRequestsDeliversNotificationsAndSeesAClosedSession) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto listener = co_await open(pg, ex);
    auto other = co_await open(pg, ex);
    CO_ASSERT(listener && other);
    std::vector<std::string> payloads;
    listener->set_notification_handler([&](const Notification& n) { payloads.emplace_back(n.payload); });
    CO_ASSERT(co_await listener->simple_query("listen idle_channel", seconds(10)));
    CO_ASSERT(co_await other->simple_query("notify idle_channel, 'while idle'", seconds(10)));
    asio::steady_timer wait(ex);
    for (int i = 0; i < 100 && payloads.empty(); ++i) {
      EXPECT_TRUE(listener->poll());
      wait.expires_after(std::chrono::milliseconds(20));
      co_await wait.async_wait(asio::use_awaitable);
    }
    EXPECT_EQ(payloads, (std::vector<std::string>{"while idle"}));

    const auto pid = std::to_string(listener->backend_key().process_id);
    CO_ASSERT(co_await other->simple_query("select pg_terminate_backend(" + pid + ")", seconds(10)));
    bool alive = true;
    for (int i = 0; i < 100 && alive; ++i) {
      alive = listener->poll();
      wait.expires_after(std::chrono::milliseconds(20));
      co_await wait.async_wait(asio::use_awaitable);
    }
    EXPECT_FALSE(alive);
    EXPECT_TRUE(listener->broken());
  });
}

}  // namespace
}  // namespace pgwire

namespace pgwire {
namespace {

TEST(PgwireServer, AnAbandonedRequestBreaksTheConnection) {
  ONDREL_REQUIRE_POSTGRES(pg);
  using namespace asio::experimental::awaitable_operators;
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open(pg, ex);
    CO_ASSERT(c);
    auto slow = [&]() -> asio::awaitable<Result<QueryResult>> {
      co_return co_await c->simple_query("select pg_sleep(5)", seconds(20));
    };
    asio::steady_timer timer(ex, std::chrono::milliseconds(200));
    // The timer wins and the query's coroutine is cancelled half-way through its exchange.
    auto winner = co_await (slow() || timer.async_wait(asio::use_awaitable));
    EXPECT_EQ(winner.index(), 1u);
    EXPECT_TRUE(c->broken());
    EXPECT_FALSE(c->busy());
    auto next = co_await c->simple_query("select 1", seconds(5));
    CO_ASSERT(!next);
    EXPECT_EQ(next.error().kind, ErrorKind::broken);

    auto d = co_await open(pg, ex);
    CO_ASSERT(d);
    d->abort();
    EXPECT_TRUE(d->broken());
    EXPECT_FALSE(d->poll());
    auto refused = co_await d->simple_query("select 1", seconds(5));
    CO_ASSERT(!refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::broken);
  });
}

}  // namespace
}  // namespace pgwire
