#include "core/sql_secrets/sql_redaction.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/utf8.hpp"
#include "core/sql_secrets/format_secret_arguments.hpp"
#include "core/sql_secrets/secret_patterns.hpp"
#include "core/sql_secrets/sql_literal.hpp"

namespace ondrel::sql_secrets {
namespace {

constexpr unsigned kMaxDepth = 3;

struct Replacement {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
};

struct Frame {
  std::optional<std::vector<std::size_t>> secret_arguments;
  std::size_t commas = 0;
};

bool contains_ascii_ci(std::string_view haystack, std::string_view lower_needle) {
  if (lower_needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + lower_needle.size() <= haystack.size(); ++i) {
    std::size_t k = 0;
    for (; k < lower_needle.size(); ++k) {
      char c = haystack[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != lower_needle[k]) break;
    }
    if (k == lower_needle.size()) return true;
  }
  return false;
}

bool is_placeholder_or_blank(std::string_view content) {
  const std::string_view trimmed = utf8::trim_white_space(content);
  return trimmed.empty() || pattern_matches(SecretPattern::FormatPlaceholder, trimmed);
}

// The password test of a literal's (or comment's) text; `conninfo` tells whether the conninfo
// replacement applies.
bool password_test(std::string_view content, bool& conninfo) {
  conninfo = false;
  if (contains_ascii_ci(content, "passw")) {
    conninfo = true;
    return pattern_matches(SecretPattern::PasswordKeyword, content);
  }
  if (contains_ascii_ci(content, "identified")) return pattern_matches(SecretPattern::PasswordKeyword, content);
  return false;
}

std::string rebuild_literal(const LiteralParts& parts, std::string_view content) {
  std::string out(parts.opening);
  if (parts.quote) {
    for (const char c : content) {
      out.push_back(c);
      if (c == *parts.quote) out.push_back(c);
    }
  } else {
    out.append(content);
  }
  out.append(parts.closing);
  return out;
}

class Redactor {
 public:
  Redactor(std::string_view sql, SqlDialect dialect, unsigned depth, bool mask_all)
      : sql_(sql), dialect_(dialect), depth_(depth), mask_all_(mask_all), lexed_(tokenize_sql(sql, dialect)) {}

  RedactedSql run() {
    walk();
    mask_comments();
    if (replacements_.empty()) return RedactedSql::unchanged(sql_);
    std::sort(replacements_.begin(), replacements_.end(),
              [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
    std::string out;
    out.reserve(sql_.size());
    std::size_t copied = 0;
    for (const Replacement& r : replacements_) {
      out.append(sql_.substr(copied, r.start - copied));
      out.append(r.text);
      copied = r.end;
    }
    out.append(sql_.substr(copied));
    return RedactedSql::replaced(std::move(out));
  }

 private:
  const std::vector<SqlToken>& tokens() const { return lexed_.tokens; }
  std::string_view text_of(const SqlToken& t) const { return sql_.substr(t.start, t.end - t.start); }
  bool is_punct(std::size_t i, char c) const {
    return tokens()[i].kind == SqlTokenKind::Punctuation && tokens()[i].first == static_cast<unsigned char>(c);
  }
  std::optional<std::string> upper_word(std::size_t i) const {
    if (tokens()[i].kind != SqlTokenKind::Word) return std::nullopt;
    return token_word_upper(sql_, tokens()[i]);
  }
  bool word_is(std::size_t i, std::string_view upper) const {
    const auto w = upper_word(i);
    return w && *w == upper;
  }

  void replace_whole(const SqlToken& t) { replacements_.push_back({t.start, t.end, std::string(kRedacted)}); }

  // The keyword before token `anchor`, stepping back over up to two "=" or "(".
  std::optional<std::string> keyword_before(std::size_t anchor) const {
    std::size_t j = anchor;
    for (int step = 0; step < 3; ++step) {
      if (j == statement_start_) return std::nullopt;
      --j;
      if (step < 2 && (is_punct(j, '=') || is_punct(j, '('))) continue;
      return token_word_upper(sql_, tokens()[j]);
    }
    return std::nullopt;
  }

  void walk() {
    for (std::size_t i = 0; i < tokens().size(); ++i) {
      const SqlToken& t = tokens()[i];
      switch (t.kind) {
        case SqlTokenKind::Punctuation:
          if (t.first == ';') {
            frames_.clear();
            identified_seen_ = false;
            statement_start_ = i + 1;
          } else if (t.first == '(') {
            push_frame(i);
          } else if (t.first == ')') {
            if (!frames_.empty()) frames_.pop_back();
          } else if (t.first == ',') {
            if (!frames_.empty()) ++frames_.back().commas;
          }
          break;
        case SqlTokenKind::Word:
          if (!identified_seen_) identified_seen_ = word_is(i, "IDENTIFIED");
          break;
        case SqlTokenKind::QuotedIdentifier:
          if (dialect_ == SqlDialect::Sqlite && i > statement_start_) {
            const auto kw = keyword_before(i);
            if (kw && is_sqlite_key_keyword(*kw)) replace_whole(t);
          }
          break;
        case SqlTokenKind::StringLiteral:
          decide_literal(i);
          break;
        case SqlTokenKind::NumberOrParameter:
          break;
      }
    }
  }

  static bool is_sqlite_key_keyword(std::string_view kw) {
    return kw == "KEY" || kw == "REKEY" || kw == "HEXKEY" || kw == "HEXREKEY";
  }

  void push_frame(std::size_t i) {
    Frame frame;
    if (dialect_ == SqlDialect::Postgres && i > 0 && i + 1 < tokens().size() && word_is(i - 1, "FORMAT") &&
        tokens()[i + 1].kind == SqlTokenKind::StringLiteral) {
      const LiteralParts format = parse_sql_string_literal(text_of(tokens()[i + 1]), false);
      frame.secret_arguments = format_secret_arguments(format.content);
    }
    frames_.push_back(std::move(frame));
  }

  bool is_format_secret_argument(std::size_t i) const {
    if (i == 0 || !is_punct(i - 1, ',') || frames_.empty()) return false;
    const Frame& top = frames_.back();
    if (!top.secret_arguments || top.commas < 1) return false;
    return std::binary_search(top.secret_arguments->begin(), top.secret_arguments->end(), top.commas - 1);
  }

  bool postgres_concatenation_rule(std::size_t i) const {
    bool concatenated = false;
    std::size_t j = i;
    while (j > statement_start_) {
      --j;
      const SqlToken& t = tokens()[j];
      if (is_punct(j, '(') || word_is(j, "QUOTE_LITERAL") || word_is(j, "QUOTE_NULLABLE")) continue;
      if (is_punct(j, '|')) {
        concatenated = true;
        continue;
      }
      if (t.kind == SqlTokenKind::StringLiteral && concatenated) {
        return ends_with_password_keyword(parse_sql_string_literal(text_of(t), false).content);
      }
      return false;
    }
    return false;
  }

  bool mysql_rule(std::size_t i, std::size_t anchor) const {
    const bool set_password = i - statement_start_ >= 2 && word_is(statement_start_, "SET") &&
                              word_is(statement_start_ + 1, "PASSWORD");
    if (anchor == statement_start_) return false;
    const std::size_t w = anchor - 1;
    if ((word_is(w, "BY") || word_is(w, "AS") || word_is(w, "USING")) && identified_seen_) return true;
    if (word_is(w, "REPLACE") && (set_password || identified_seen_)) return true;
    return set_password && is_punct(w, '=');
  }

  void decide_literal(std::size_t i) {
    const SqlToken& t = tokens()[i];
    const bool format_argument = dialect_ == SqlDialect::Postgres && is_format_secret_argument(i);
    std::size_t anchor = i;
    if (dialect_ == SqlDialect::MySql && i > statement_start_ && tokens()[i - 1].kind == SqlTokenKind::Word &&
        text_of(tokens()[i - 1]).starts_with('_')) {
      anchor = i - 1;
      if (anchor == statement_start_) {
        content_pass(t);
        return;
      }
    }
    bool secret = false;
    if (const auto kw = keyword_before(anchor)) {
      secret = kw->ends_with("PASSWORD") || (dialect_ == SqlDialect::SqlServer && *kw == "SECRET") ||
               (dialect_ == SqlDialect::Sqlite && is_sqlite_key_keyword(*kw));
    }
    if (!secret) {
      if (dialect_ == SqlDialect::MySql) {
        secret = mysql_rule(i, anchor);
      } else if (dialect_ == SqlDialect::Postgres) {
        secret = format_argument || postgres_concatenation_rule(i);
      }
    }
    if (secret) {
      const LiteralParts parts = parse_sql_string_literal(text_of(t), dialect_ == SqlDialect::MySql);
      if (!is_placeholder_or_blank(parts.content)) {
        replace_whole(t);
        return;
      }
    }
    content_pass(t);
  }

  void content_pass(const SqlToken& t) {
    const LiteralParts parts = parse_sql_string_literal(text_of(t), dialect_ == SqlDialect::MySql);
    bool conninfo = false;
    const bool keyword = password_test(parts.content, conninfo);
    if (mask_all_ && !keyword && !is_placeholder_or_blank(parts.content)) {
      replace_whole(t);
      return;
    }
    std::string content = parts.content;
    bool changed = false;
    if (parts.content.find_first_of("'\"$") != std::string::npos) {
      if (depth_ < kMaxDepth) {
        RedactedSql inner =
            redact_sql_secrets(content, dialect_, depth_ + 1, dialect_ == SqlDialect::Postgres && keyword);
        if (inner.changed()) {
          content = std::move(inner).into_string();
          changed = true;
        }
      } else if (keyword) {
        replace_whole(t);
        return;
      }
    }
    if (conninfo) {
      if (auto replaced = pattern_replace_all(SecretPattern::ConninfoPassword, content)) {
        content = std::move(*replaced);
        changed = true;
      }
    }
    if (parts.content.find("://") != std::string::npos) {
      if (auto replaced = pattern_replace_all(SecretPattern::UrlCredentials, content)) {
        if (*replaced != content) {
          content = std::move(*replaced);
          changed = true;
        }
      }
    }
    if (changed) replacements_.push_back({t.start, t.end, rebuild_literal(parts, content)});
  }

  // Comments are not SQL, but a password written in one is stored and shown like the rest of the
  // text: a comment with a password keyword loses its whole text, and URL credentials are removed
  // from any other.
  void mask_comments() {
    for (const SqlComment& c : lexed_.comments) {
      const std::string_view text = sql_.substr(c.start, c.end - c.start);
      bool conninfo = false;
      if (password_test(text, conninfo)) {
        replacements_.push_back({c.start, c.end, masked_comment(text)});
      } else if (text.find("://") != std::string_view::npos) {
        if (auto replaced = pattern_replace_all(SecretPattern::UrlCredentials, text)) {
          if (*replaced != text) replacements_.push_back({c.start, c.end, std::move(*replaced)});
        }
      }
    }
  }

  static std::string masked_comment(std::string_view text) {
    if (text.starts_with("/*")) {
      return text.size() >= 4 && text.ends_with("*/") ? "/* <redacted> */" : "/* <redacted>";
    }
    std::string out(text.starts_with('#') ? "# " : "-- ");
    out.append(kRedacted);
    if (text.ends_with('\n')) out.push_back('\n');
    return out;
  }

  std::string_view sql_;
  SqlDialect dialect_;
  unsigned depth_;
  bool mask_all_;
  SqlTokens lexed_;
  std::vector<Replacement> replacements_;
  std::vector<Frame> frames_;
  std::size_t statement_start_ = 0;
  bool identified_seen_ = false;
};

}  // namespace

RedactedSql redact_sql_secrets(std::string_view sql, SqlDialect dialect, unsigned depth, bool mask_all_literals) {
  return Redactor(sql, dialect, depth, mask_all_literals).run();
}

}  // namespace ondrel::sql_secrets
