#include "core/sql_secrets/sql_tokenizer.hpp"

namespace ondrel::sql_secrets {
namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_skipped_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool starts_word(unsigned char c) { return is_ascii_letter(c) || c == '_' || c >= 0x80; }
bool continues_word(unsigned char c) { return starts_word(c) || is_digit(c) || c == '$'; }
bool is_tag_byte(unsigned char c) { return is_ascii_letter(c) || is_digit(c) || c == '_' || c >= 0x80; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

class Tokenizer {
 public:
  Tokenizer(std::string_view text, SqlDialect dialect) : text_(text), dialect_(dialect) {}

  SqlTokens run() {
    while (pos_ < text_.size()) step();
    return std::move(out_);
  }

 private:
  unsigned char at(std::size_t i) const { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0; }
  bool has(std::size_t i) const { return i < text_.size(); }

  void emit(std::size_t start, std::size_t end, SqlTokenKind kind) {
    out_.tokens.push_back(SqlToken{start, end, kind, at(start)});
    pos_ = end;
  }

  // Position after the closing quote (or the end of the text) of a quoted run whose opening quote
  // is at `open`. A doubled quote continues it; with escapes a backslash takes the next byte along.
  std::size_t quoted_end(std::size_t open, unsigned char quote, bool escapes) const {
    std::size_t i = open + 1;
    while (i < text_.size()) {
      const unsigned char c = at(i);
      if (escapes && c == '\\') {
        i += 2;
        continue;
      }
      if (c == quote) {
        if (at(i + 1) == quote && has(i + 1)) {
          i += 2;
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return text_.size();
  }

  void line_comment(std::size_t start) {
    std::size_t i = text_.find('\n', start);
    i = i == std::string_view::npos ? text_.size() : i + 1;
    out_.comments.push_back(SqlComment{start, i});
    pos_ = i;
  }

  void block_comment(std::size_t start, bool nested) {
    std::size_t i = start + 2;
    int level = 1;
    while (i < text_.size()) {
      if (at(i) == '*' && at(i + 1) == '/' && has(i + 1)) {
        i += 2;
        if (--level == 0) break;
        continue;
      }
      if (nested && at(i) == '/' && at(i + 1) == '*' && has(i + 1)) {
        i += 2;
        ++level;
        continue;
      }
      ++i;
    }
    if (i > text_.size()) i = text_.size();
    out_.comments.push_back(SqlComment{start, i});
    pos_ = i;
  }

  // The prefix words that join a directly following "'" into one literal, and whether backslash
  // escapes then apply.
  bool prefix_joins(std::string_view word, bool& escapes) const {
    switch (dialect_) {
      case SqlDialect::Postgres:
        escapes = iequals(word, "E");
        return escapes || iequals(word, "B") || iequals(word, "N") || iequals(word, "X");
      case SqlDialect::MySql:
        escapes = true;
        return iequals(word, "B") || iequals(word, "N") || iequals(word, "X") || word.front() == '_';
      case SqlDialect::Sqlite:
        escapes = false;
        return iequals(word, "X");
      case SqlDialect::SqlServer:
        escapes = false;
        return iequals(word, "N");
    }
    return false;
  }

  void word(std::size_t start) {
    std::size_t i = start + 1;
    while (i < text_.size() && continues_word(at(i))) ++i;
    const std::string_view w = text_.substr(start, i - start);
    bool escapes = false;
    if (at(i) == '\'' && has(i) && prefix_joins(w, escapes)) {
      emit(start, quoted_end(i, '\'', escapes), SqlTokenKind::StringLiteral);
      return;
    }
    if (dialect_ == SqlDialect::Postgres && iequals(w, "U") && at(i) == '&' && at(i + 1) == '\'' && has(i + 1)) {
      emit(start, quoted_end(i + 1, '\'', false), SqlTokenKind::StringLiteral);
      return;
    }
    emit(start, i, SqlTokenKind::Word);
  }

  void dollar(std::size_t start) {
    if (dialect_ != SqlDialect::Postgres) {
      emit(start, start + 1, SqlTokenKind::Punctuation);
      return;
    }
    std::size_t i = start + 1;
    if (!is_digit(at(i)) || !has(i)) {
      while (i < text_.size() && is_tag_byte(at(i))) ++i;
      if (at(i) == '$' && has(i)) {
        const std::string_view tag = text_.substr(start, i + 1 - start);
        const std::size_t close = text_.find(tag, i + 1);
        emit(start, close == std::string_view::npos ? text_.size() : close + tag.size(), SqlTokenKind::StringLiteral);
        return;
      }
    }
    emit(start, start + 1, SqlTokenKind::NumberOrParameter);
  }

  void step() {
    const std::size_t p = pos_;
    const unsigned char c = at(p);
    const unsigned char next = at(p + 1);
    const bool has_next = has(p + 1);
    if (is_skipped_space(c)) {
      ++pos_;
      return;
    }
    switch (c) {
      case '\'':
        emit(p, quoted_end(p, '\'', dialect_ == SqlDialect::MySql), SqlTokenKind::StringLiteral);
        return;
      case '"':
        if (dialect_ == SqlDialect::MySql) {
          emit(p, quoted_end(p, '"', true), SqlTokenKind::StringLiteral);
        } else {
          emit(p, quoted_end(p, '"', false), SqlTokenKind::QuotedIdentifier);
        }
        return;
      case '`':
        if (dialect_ == SqlDialect::MySql || dialect_ == SqlDialect::Sqlite) {
          emit(p, quoted_end(p, '`', false), SqlTokenKind::QuotedIdentifier);
          return;
        }
        break;
      case '[':
        if (dialect_ == SqlDialect::Sqlite) {
          const std::size_t close = text_.find(']', p + 1);
          emit(p, close == std::string_view::npos ? text_.size() : close + 1, SqlTokenKind::QuotedIdentifier);
          return;
        }
        if (dialect_ == SqlDialect::SqlServer) {
          emit(p, quoted_end(p, ']', false), SqlTokenKind::QuotedIdentifier);
          return;
        }
        break;
      case '#':
        if (dialect_ == SqlDialect::MySql) {
          line_comment(p);
          return;
        }
        break;
      case '-':
        if (next == '-' && has_next) {
          if (dialect_ != SqlDialect::MySql || !has(p + 2) || is_skipped_space(at(p + 2))) {
            line_comment(p);
            return;
          }
        }
        break;
      case '/':
        if (next == '*' && has_next) {
          if (dialect_ == SqlDialect::MySql && (at(p + 2) == '+' || at(p + 2) == '!') && has(p + 2)) {
            // Optimizer hints and version comments hold SQL the server runs: tokenize inside.
            std::size_t i = p + 3;
            while (i < text_.size() && is_digit(at(i))) ++i;
            pos_ = i;
            return;
          }
          block_comment(p, dialect_ == SqlDialect::Postgres || dialect_ == SqlDialect::SqlServer);
          return;
        }
        break;
      case '*':
        if (dialect_ == SqlDialect::MySql && next == '/' && has_next) {
          pos_ = p + 2;
          return;
        }
        break;
      case '$':
        dollar(p);
        return;
      default:
        break;
    }
    if (starts_word(c)) {
      word(p);
      return;
    }
    if (is_digit(c)) {
      std::size_t i = p + 1;
      while (i < text_.size() && (is_digit(at(i)) || at(i) == '.' || is_ascii_letter(at(i)))) ++i;
      emit(p, i, SqlTokenKind::NumberOrParameter);
      return;
    }
    emit(p, p + 1, SqlTokenKind::Punctuation);
  }

  std::string_view text_;
  SqlDialect dialect_;
  std::size_t pos_ = 0;
  SqlTokens out_;
};

}  // namespace

SqlTokens tokenize_sql(std::string_view text, SqlDialect dialect) {
  return Tokenizer(text, dialect).run();
}

}  // namespace ondrel::sql_secrets
