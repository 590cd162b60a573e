// Dates, times and intervals in the text format, in every output style the server can be set to:
// DateStyle ISO, SQL, German or Postgres and IntervalStyle postgres, postgres_verbose,
// sql_standard or iso_8601. A user's SET in an editor changes them at any time, and the server
// reports the change only when the whole query has ended, after the rows it already affects; so
// each value is read by its own form, which tells the styles apart. Only the day-month order of
// the SQL style and of the Postgres style's dates cannot be seen in a value: it comes from the
// last DateStyle the server reported.
#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "pgwire/types.hpp"
#include "value_internal.hpp"

namespace pgwire::detail {
namespace {

constexpr std::int64_t micros_per_second = 1'000'000;
constexpr std::int64_t micros_per_day = 86'400'000'000LL;

Result<Value> bad(std::string_view what, std::string_view reason) { return text_refusal(what, reason); }

// Reads a fixed number of digits from the front of `s`.
bool take_digits(std::string_view& s, std::size_t n, std::int64_t& out) {
  if (s.size() < n) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  s.remove_prefix(n);
  return true;
}

// One or more digits (at most 18, so the value cannot overflow) from the front of `s`.
bool take_number(std::string_view& s, std::int64_t& out) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0 || n > 18) return false;
  return take_digits(s, n, out);
}

bool take_char(std::string_view& s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

// ".ffffff" at the front of `s`, when there, as microseconds (digits past the sixth are dropped).
bool take_fraction(std::string_view& s, std::int64_t& micros) {
  micros = 0;
  if (!take_char(s, '.')) return true;
  int n = 0;
  while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
    if (n < 6) {
      micros = micros * 10 + (s[0] - '0');
      ++n;
    }
    s.remove_prefix(1);
  }
  if (n == 0) return false;
  for (; n < 6; ++n) micros *= 10;
  return true;
}

// "HH:MM:SS[.ffffff]" at the front of `s` as microseconds.
bool take_time(std::string_view& s, std::int64_t& micros) {
  std::int64_t h = 0, m = 0, sec = 0, frac = 0;
  if (!take_digits(s, 2, h) || !take_char(s, ':') || !take_digits(s, 2, m) || !take_char(s, ':') ||
      !take_digits(s, 2, sec) || !take_fraction(s, frac)) {
    return false;
  }
  if (h > 24 || m > 59 || sec > 60) return false;
  micros = ((h * 60 + m) * 60 + sec) * micros_per_second + frac;
  return true;
}

// A numeric offset "+HH[:MM[:SS]]" or "+HHMM" at the front of `s`, as seconds east of UTC.
bool take_offset(std::string_view& s, std::int32_t& seconds) {
  if (s.empty() || (s[0] != '+' && s[0] != '-')) return false;
  const int sign = s[0] == '-' ? -1 : 1;
  s.remove_prefix(1);
  std::int64_t h = 0, m = 0, sec = 0;
  if (!take_digits(s, 2, h)) return false;
  if (take_char(s, ':')) {
    if (!take_digits(s, 2, m)) return false;
    if (take_char(s, ':') && !take_digits(s, 2, sec)) return false;
  } else if (s.size() >= 2 && s[0] >= '0' && s[0] <= '9') {
    if (!take_digits(s, 2, m)) return false;
  }
  if (m > 59 || sec > 59) return false;
  seconds = static_cast<std::int32_t>(sign * (h * 3600 + m * 60 + sec));
  return true;
}

// A year of four or more digits.
bool take_year(std::string_view& s, std::int64_t& year) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return n >= 4 && n <= 9 && take_digits(s, n, year);
}

constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool take_month_name(std::string_view& s, std::int64_t& month) {
  for (std::size_t i = 0; i < 12; ++i) {
    if (s.starts_with(month_names[i])) {
      month = static_cast<std::int64_t>(i) + 1;
      s.remove_prefix(3);
      return true;
    }
  }
  return false;
}

bool take_day_name(std::string_view& s) {
  for (const auto name : day_names) {
    if (s.starts_with(name)) {
      s.remove_prefix(3);
      return true;
    }
  }
  return false;
}

struct CivilDate {
  std::int64_t year = 0, month = 0, day = 0;
  bool valid() const { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
};

// Two numbers in the style's day-month order around `separator`, then the year.
bool take_numeric_date(std::string_view& s, char separator, bool day_first, CivilDate& d) {
  std::int64_t first = 0, second = 0;
  if (!take_digits(s, 2, first) || !take_char(s, separator) || !take_digits(s, 2, second) ||
      !take_char(s, separator) || !take_year(s, d.year)) {
    return false;
  }
  d.day = day_first ? first : second;
  d.month = day_first ? second : first;
  return d.valid();
}

bool day_first(const TextStyles& styles) { return styles.order == DateOrder::dmy; }

bool starts_with_digits(std::string_view s, std::size_t n, char then) {
  if (s.size() <= n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return s[n] == then;
}

// A date as any style writes it on its own: ISO "2026-12-17", SQL "12/17/2026" (or day first),
// German "17.12.2026", Postgres "12-17-2026" (or day first).
bool take_date_only(std::string_view& s, const TextStyles& styles, CivilDate& d) {
  if (starts_with_digits(s, 2, '/')) return take_numeric_date(s, '/', day_first(styles), d);
  if (starts_with_digits(s, 2, '.')) return take_numeric_date(s, '.', true, d);
  if (starts_with_digits(s, 2, '-')) return take_numeric_date(s, '-', day_first(styles), d);
  return take_year(s, d.year) && take_char(s, '-') && take_digits(s, 2, d.month) && take_char(s, '-') &&
         take_digits(s, 2, d.day) && d.valid();
}

// " BC" at the very end turns the year into the proleptic one (1 BC is year 0).
bool take_era(std::string_view& s, std::int64_t& year) {
  if (s == " BC") {
    year = 1 - year;
    s = {};
  }
  return s.empty();
}

std::int64_t day_micros(const CivilDate& d) {
  return std::int64_t{days_from_civil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day))} *
         micros_per_day;
}

// A time zone: a numeric offset straight after the time (ISO, and the SQL and German styles
// without an abbreviation), or after a blank an offset or an abbreviation (the other styles).
// Only numeric ones, UTC and GMT have a known offset.
enum class Zone { offset, unknown_abbreviation, malformed };
Zone take_zone(std::string_view& s, std::int32_t& offset) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) return take_offset(s, offset) ? Zone::offset : Zone::malformed;
  if (!take_char(s, ' ') || s.empty() || s == "BC" || s.starts_with("BC ")) return Zone::malformed;
  if (s[0] == '+' || s[0] == '-') return take_offset(s, offset) ? Zone::offset : Zone::malformed;
  const auto end = s.find(' ');
  const std::string_view name = s.substr(0, end);
  s.remove_prefix(name.size());
  if (name == "UTC" || name == "GMT") {
    offset = 0;
    return Zone::offset;
  }
  return Zone::unknown_abbreviation;
}

Result<Value> make_timestamp(bool tz, std::int64_t micros) {
  return tz ? Value{TimestampTz{micros}} : Value{Timestamp{micros}};
}

}  // namespace

Result<Value> decode_text_date(std::string_view s, const TextStyles& styles) {
  if (s == "infinity") return Value{Date{date_infinity}};
  if (s == "-infinity") return Value{Date{date_minus_infinity}};
  CivilDate d;
  if (!take_date_only(s, styles, d)) return bad("date", "malformed date");
  if (!take_era(s, d.year)) return bad("date", "text after the value");
  return Value{Date{days_from_civil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day))}};
}

Result<Value> decode_text_timestamp(std::uint32_t type, std::string_view s, const TextStyles& styles) {
  const bool tz = type == oid::timestamptz;
  if (s == "infinity") return make_timestamp(tz, timestamp_infinity);
  if (s == "-infinity") return make_timestamp(tz, timestamp_minus_infinity);
  const std::string_view whole = s;
  CivilDate d;
  std::int64_t time = 0;
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') {
    // The Postgres style: "Thu Dec 17 10:00:00 2026" or, day first, "Thu 17 Dec 10:00:00 2026".
    if (!take_day_name(s) || !take_char(s, ' ')) return bad("timestamp", "malformed date");
    const bool dmy = !s.empty() && s[0] >= '0' && s[0] <= '9';
    const bool ok = dmy ? take_digits(s, 2, d.day) && take_char(s, ' ') && take_month_name(s, d.month)
                        : take_month_name(s, d.month) && take_char(s, ' ') && take_digits(s, 2, d.day);
    if (!ok || !take_char(s, ' ')) return bad("timestamp", "malformed date");
    if (!take_time(s, time)) return bad("timestamp", "malformed time of day");
    if (!take_char(s, ' ') || !take_year(s, d.year) || !d.valid()) return bad("timestamp", "malformed year");
  } else {
    CivilDate parsed;
    if (!take_date_only(s, styles, parsed)) return bad("timestamp", "malformed date");
    d = parsed;
    if (!take_char(s, ' ')) return bad("timestamp", "no time after the date");
    if (!take_time(s, time)) return bad("timestamp", "malformed time of day");
  }
  std::int32_t offset = 0;
  if (tz) {
    const Zone zone = take_zone(s, offset);
    if (zone == Zone::malformed) return bad("timestamptz", "malformed time zone offset");
    if (zone == Zone::unknown_abbreviation) {
      // A zone abbreviation ("CET") has no offset of its own: keep the server's text as it is
      // rather than guess the instant.
      return Value{std::string(whole)};
    }
  }
  if (!take_era(s, d.year)) return bad("timestamp", "text after the value");
  return make_timestamp(tz, day_micros(d) + time - std::int64_t{offset} * micros_per_second);
}

Result<Value> decode_text_time(std::string_view s) {
  std::int64_t t = 0;
  if (!take_time(s, t)) return bad("time", "malformed time of day");
  if (!s.empty()) return bad("time", "text after the value");
  return Value{Time{t}};
}

Result<Value> decode_text_timetz(std::string_view s) {
  std::int64_t t = 0;
  std::int32_t offset = 0;
  if (!take_time(s, t)) return bad("timetz", "malformed time of day");
  if (!take_offset(s, offset)) return bad("timetz", "malformed time zone offset");
  if (!s.empty()) return bad("timetz", "text after the value");
  return Value{TimeTz{t, offset}};
}

namespace {

// Adds the parts of an interval with every sum checked: the server's own limits fit, anything
// beyond them is a malformed value, never an overflow.
class IntervalSum {
 public:
  bool add_months(std::int64_t n) { return add32(months_, n); }
  bool add_years(std::int64_t n) {
    std::int64_t m = 0;
    return !__builtin_mul_overflow(n, 12, &m) && add32(months_, m);
  }
  bool add_days(std::int64_t n) { return add32(days_, n); }
  bool add_micros(std::int64_t n) { return !__builtin_add_overflow(micros_, n, &micros_); }
  bool add_scaled(std::int64_t n, std::int64_t unit) {
    std::int64_t v = 0;
    return !__builtin_mul_overflow(n, unit, &v) && add_micros(v);
  }
  void negate() {
    months_ = -months_;
    days_ = -days_;
    micros_ = -micros_;
  }
  Value value() const { return Value{Interval{micros_, static_cast<std::int32_t>(days_), static_cast<std::int32_t>(months_)}}; }

 private:
  static bool add32(std::int64_t& field, std::int64_t n) {
    std::int64_t v = 0;
    if (__builtin_add_overflow(field, n, &v)) return false;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    field = v;
    return true;
  }
  std::int64_t months_ = 0;
  std::int64_t days_ = 0;
  std::int64_t micros_ = 0;
};

// "[+-]H+:MM:SS[.f]" (hours of any length) added as signed microseconds; the reason it cannot be,
// or nothing.
const char* take_clock(std::string_view token, IntervalSum& sum) {
  int sign = 1;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    sign = token[0] == '-' ? -1 : 1;
    token.remove_prefix(1);
  }
  std::int64_t hours = 0, minutes = 0, seconds = 0, frac = 0;
  if (!take_number(token, hours) || !take_char(token, ':')) return "malformed hours";
  if (!take_digits(token, 2, minutes) || !take_char(token, ':') || !take_digits(token, 2, seconds) ||
      !take_fraction(token, frac) || !token.empty()) {
    return "malformed time part";
  }
  std::int64_t micros = 0;
  if (__builtin_mul_overflow(hours, 3'600'000'000LL, &micros)) return "out of range";
  micros += (minutes * 60 + seconds) * micros_per_second + frac;
  return sum.add_micros(sign * micros) ? nullptr : "out of range";
}

bool take_signed(std::string_view& s, std::int64_t& n) {
  const bool negative = take_char(s, '-');
  if (!negative) take_char(s, '+');
  if (!take_number(s, n)) return false;
  if (negative) n = -n;
  return true;
}

// "1 year 2 mons -3 days +04:05:06.5"
Result<Value> decode_postgres_interval(std::string_view s) {
  IntervalSum sum;
  while (!s.empty()) {
    if (take_char(s, ' ')) continue;
    const auto space = s.find(' ');
    const auto token = s.substr(0, space);
    if (token.find(':') != std::string_view::npos) {
      if (const char* reason = take_clock(token, sum)) return bad("interval", reason);
      s.remove_prefix(token.size());
      continue;
    }
    std::string_view number = token;
    std::int64_t n = 0;
    if (!take_signed(number, n) || !number.empty()) return bad("interval", "malformed number");
    if (space == std::string_view::npos) return bad("interval", "number without a unit");
    s.remove_prefix(space + 1);
    const auto unit = s.substr(0, s.find(' '));
    bool ok = false;
    if (unit == "year" || unit == "years") ok = sum.add_years(n);
    else if (unit == "mon" || unit == "mons") ok = sum.add_months(n);
    else if (unit == "day" || unit == "days") ok = sum.add_days(n);
    else return bad("interval", "unknown unit");
    if (!ok) return bad("interval", "out of range");
    s.remove_prefix(unit.size());
  }
  return sum.value();
}

// "@ 1 year 2 mons 3 days 4 hours 5 mins 6.5 secs ago"; "@ 0" is zero.
Result<Value> decode_verbose_interval(std::string_view s) {
  if (!s.starts_with("@")) return bad("interval", "no leading @");
  s.remove_prefix(1);
  IntervalSum sum;
  bool ago = false;
  while (!s.empty()) {
    if (take_char(s, ' ')) continue;
    if (s == "ago") {
      ago = true;
      break;
    }
    if (s == "0") break;
    std::int64_t n = 0, frac = 0;
    const bool negative = take_char(s, '-');
    if (!take_number(s, n) || !take_fraction(s, frac) || !take_char(s, ' ')) return bad("interval", "malformed number");
    const auto unit = s.substr(0, s.find(' '));
    s.remove_prefix(unit.size());
    const int sign = negative ? -1 : 1;
    bool ok = false;
    if (frac != 0 && unit != "sec" && unit != "secs") return bad("interval", "fraction on a whole unit");
    if (unit == "year" || unit == "years") ok = sum.add_years(sign * n);
    else if (unit == "mon" || unit == "mons") ok = sum.add_months(sign * n);
    else if (unit == "day" || unit == "days") ok = sum.add_days(sign * n);
    else if (unit == "hour" || unit == "hours") ok = sum.add_scaled(sign * n, 3'600'000'000LL);
    else if (unit == "min" || unit == "mins") ok = sum.add_scaled(sign * n, 60 * micros_per_second);
    else if (unit == "sec" || unit == "secs") ok = sum.add_scaled(sign * n, micros_per_second) && sum.add_micros(sign * frac);
    else return bad("interval", "unknown unit");
    if (!ok) return bad("interval", "out of range");
  }
  if (ago) sum.negate();
  return sum.value();
}

// "Y-M" with its sign: both parts belong to it.
bool take_year_month(std::string_view token, int sign, IntervalSum& sum) {
  std::int64_t years = 0, months = 0;
  if (!take_number(token, years) || !take_char(token, '-') || !take_number(token, months) || !token.empty()) return false;
  return sum.add_years(sign * years) && sum.add_months(sign * months);
}

// "0", "1-2", "-1 2:03:04", "2:03:04.5", or with mixed signs "+1-2 -3 +4:05:06".
Result<Value> decode_sql_standard_interval(std::string_view s) {
  std::vector<std::string_view> tokens;
  while (!s.empty()) {
    const auto space = s.find(' ');
    if (space != 0) tokens.push_back(s.substr(0, space));
    if (space == std::string_view::npos) break;
    s.remove_prefix(space + 1);
  }
  IntervalSum sum;
  if (tokens.size() == 1 && tokens[0] == "0") return sum.value();
  if (tokens.size() == 3) {
    // Mixed signs: every part carries its own.
    std::string_view ym = tokens[0];
    std::string_view days = tokens[1];
    if (ym.empty() || (ym[0] != '+' && ym[0] != '-')) return bad("interval", "malformed year-month part");
    const int ym_sign = ym[0] == '-' ? -1 : 1;
    ym.remove_prefix(1);
    std::int64_t d = 0;
    if (!take_year_month(ym, ym_sign, sum) || !take_signed(days, d) || !days.empty() || !sum.add_days(d) ||
        take_clock(tokens[2], sum) != nullptr) {
      return bad("interval", "malformed mixed-sign value");
    }
    return sum.value();
  }
  if (tokens.empty() || tokens.size() > 2) return bad("interval", "malformed value");
  // One sign in front of the whole value.
  std::string_view first = tokens[0];
  const bool negative = take_char(first, '-');
  bool ok = false;
  if (tokens.size() == 2) {
    std::int64_t d = 0;
    ok = take_number(first, d) && first.empty() && sum.add_days(d) && take_clock(tokens[1], sum) == nullptr;
  } else if (first.find(':') != std::string_view::npos) {
    ok = take_clock(first, sum) == nullptr;
  } else if (first.find('-') == std::string_view::npos) {
    return bad("interval", "number without a unit");
  } else {
    ok = take_year_month(first, 1, sum);
  }
  if (!ok) return bad("interval", "malformed value");
  if (negative) sum.negate();
  return sum.value();
}

// "P1Y2M-3DT4H5M6.5S"; "PT0S" is zero.
Result<Value> decode_iso_8601_interval(std::string_view s) {
  if (!take_char(s, 'P')) return bad("interval", "no leading P");
  IntervalSum sum;
  bool time = false;
  while (!s.empty()) {
    if (take_char(s, 'T')) {
      time = true;
      continue;
    }
    std::int64_t n = 0, frac = 0;
    const bool negative = take_char(s, '-');
    if (!take_number(s, n) || !take_fraction(s, frac) || s.empty()) return bad("interval", "malformed number");
    const char unit = s[0];
    s.remove_prefix(1);
    const int sign = negative ? -1 : 1;
    if (frac != 0 && !(time && unit == 'S')) return bad("interval", "fraction on a whole unit");
    bool ok = false;
    if (!time && unit == 'Y') ok = sum.add_years(sign * n);
    else if (!time && unit == 'M') ok = sum.add_months(sign * n);
    else if (!time && unit == 'D') ok = sum.add_days(sign * n);
    else if (time && unit == 'H') ok = sum.add_scaled(sign * n, 3'600'000'000LL);
    else if (time && unit == 'M') ok = sum.add_scaled(sign * n, 60 * micros_per_second);
    else if (time && unit == 'S') ok = sum.add_scaled(sign * n, micros_per_second) && sum.add_micros(sign * frac);
    else return bad("interval", "unknown designator");
    if (!ok) return bad("interval", "out of range");
  }
  return sum.value();
}

}  // namespace

Result<Value> decode_text_interval(std::string_view s) {
  if (s.starts_with("@")) return decode_verbose_interval(s);
  if (s.starts_with("P")) return decode_iso_8601_interval(s);
  // The postgres style names every unit or writes a clock alone; the SQL standard's forms have a
  // bare day count or a year-month pair. A clock alone reads the same in both.
  const bool named_units = s.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos;
  const bool clock_only = s.find(' ') == std::string_view::npos && s.find(':') != std::string_view::npos;
  if (named_units || clock_only) return decode_postgres_interval(s);
  return decode_sql_standard_interval(s);
}

}  // namespace pgwire::detail
