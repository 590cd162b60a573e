#include "core/sql_text/placeholder_scanner.hpp"

#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

bool is_identifier_byte(unsigned char c) {
  return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '_' || c >= 0x80;
}
bool is_name_byte(unsigned char c) { return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '_'; }

class ParameterScanner {
 public:
  ParameterScanner(std::string_view text, SqlDialect dialect) : text_(text), dialect_(dialect) {}

  std::vector<ParameterToken> run() {
    while (pos_ < text_.size()) step();
    return std::move(tokens_);
  }

 private:
  unsigned char at(std::size_t i) const { return scan::byte_at(text_, i); }
  bool has(std::size_t i) const { return i < text_.size(); }
  bool is(SqlDialect d) const { return dialect_ == d; }

  void punctuation() {
    tokens_.push_back(ParameterToken{ParameterTokenKind::Punctuation, pos_, pos_ + 1, text_[pos_]});
    ++pos_;
  }

  void placeholder(std::size_t end) {
    tokens_.push_back(ParameterToken{ParameterTokenKind::Placeholder, pos_, end, '\0'});
    pos_ = end;
  }

  std::size_t name_end(std::size_t from) const {
    while (from < text_.size() && is_name_byte(at(from))) ++from;
    return from;
  }

  // An "E" or "e" directly before the quote at `quote`, itself not part of a longer name.
  bool opens_escape_string(std::size_t quote) const {
    if (quote == 0 || (at(quote - 1) != 'E' && at(quote - 1) != 'e')) return false;
    if (quote == 1) return true;
    const unsigned char before = at(quote - 2);
    return !is_identifier_byte(before) && before != '$';
  }

  void dollar() {
    if (scan::is_ascii_digit(at(pos_ + 1)) && has(pos_ + 1)) {
      std::size_t end = pos_ + 1;
      while (end < text_.size() && scan::is_ascii_digit(at(end))) ++end;
      placeholder(end);
      return;
    }
    std::size_t i = pos_ + 1;
    if (!scan::is_ascii_digit(at(i))) {
      while (i < text_.size() && is_identifier_byte(at(i))) ++i;
    }
    if (has(i) && at(i) == '$') {
      const std::string_view delimiter = text_.substr(pos_, i + 1 - pos_);
      const std::size_t close = text_.find(delimiter, i + 1);
      pos_ = close == std::string_view::npos ? text_.size() : close + delimiter.size();
      return;
    }
    punctuation();
  }

  void step() {
    const unsigned char c = at(pos_);
    const unsigned char next = at(pos_ + 1);
    const bool has_next = has(pos_ + 1);
    const bool nested = is(SqlDialect::Postgres) || is(SqlDialect::SqlServer);
    if (const std::optional<scan::RunEnd> skipped = scan::space_or_comment_end(text_, pos_, nested)) {
      pos_ = skipped->end;
      return;
    }
    if (c == '#' && is(SqlDialect::MySql)) {
      pos_ = scan::next_line_feed(text_, pos_);
      return;
    }
    switch (c) {
      case '\'': {
        const bool backslash = is(SqlDialect::MySql) || (is(SqlDialect::Postgres) && opens_escape_string(pos_));
        pos_ = scan::quoted_run_end(text_, pos_, '\'', true, backslash).end;
        return;
      }
      case '"':
        pos_ = scan::quoted_run_end(text_, pos_, '"', true, is(SqlDialect::MySql)).end;
        return;
      case '`':
        if (is(SqlDialect::MySql) || is(SqlDialect::Sqlite)) {
          pos_ = scan::quoted_run_end(text_, pos_, '`', true, false).end;
          return;
        }
        break;
      case '[':
        if (is(SqlDialect::Sqlite) || is(SqlDialect::SqlServer)) {
          pos_ = scan::quoted_run_end(text_, pos_, ']', true, false).end;
          return;
        }
        break;
      case '$':
        if (is(SqlDialect::Postgres)) {
          dollar();
          return;
        }
        break;
      case ':':
        if ((scan::is_ascii_letter(next) || next == '_') && has_next) {
          const unsigned char before = pos_ == 0 ? 0 : at(pos_ - 1);
          const bool bound = pos_ > 0 && (is_identifier_byte(before) || before == '$' || before == '.' || before == ':' ||
                                          before == '[');
          if (!bound) {
            placeholder(name_end(pos_ + 1));
            return;
          }
        }
        break;
      case '?':
        if (is(SqlDialect::MySql)) {
          placeholder(pos_ + 1);
          return;
        }
        if (is(SqlDialect::Sqlite)) {
          if (scan::is_ascii_digit(next) && has_next) {
            // "?NNN" numbers its own parameter; SQLite binds it by that number.
            punctuation();
            while (pos_ < text_.size() && scan::is_ascii_digit(at(pos_))) ++pos_;
            return;
          }
          placeholder(pos_ + 1);
          return;
        }
        break;
      case '@':
        if (is(SqlDialect::SqlServer)) {
          if (next == '@' && has_next) {
            pos_ += 2;
            while (pos_ < text_.size() && is_identifier_byte(at(pos_))) ++pos_;
            return;
          }
          const unsigned char before = pos_ == 0 ? 0 : at(pos_ - 1);
          const bool bound = pos_ > 0 && (is_identifier_byte(before) || before == '$');
          if ((scan::is_ascii_letter(next) || next == '_') && has_next && !bound) {
            placeholder(name_end(pos_ + 1));
            return;
          }
        }
        break;
      default:
        break;
    }
    if (scan::is_ascii_digit(c)) {
      while (pos_ < text_.size() && (is_name_byte(at(pos_)) || at(pos_) == '.')) ++pos_;
      return;
    }
    if (scan::is_ascii_letter(c) || c == '_' || c >= 0x80) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && (is_identifier_byte(at(pos_)) || at(pos_) == '$')) ++pos_;
      tokens_.push_back(ParameterToken{ParameterTokenKind::Word, start, pos_, '\0'});
      return;
    }
    punctuation();
  }

  std::string_view text_;
  SqlDialect dialect_;
  std::size_t pos_ = 0;
  std::vector<ParameterToken> tokens_;
};

}  // namespace

std::vector<ParameterToken> scan_parameter_tokens(std::string_view text, SqlDialect dialect) {
  return ParameterScanner(text, dialect).run();
}

}  // namespace ondrel::sql_text
