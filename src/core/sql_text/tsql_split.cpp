#include "core/sql_text/tsql_split.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/split_errors.hpp"
#include "core/sql_text/text_scan.hpp"
#include "core/sql_text/tsql_classify.hpp"

namespace ondrel::sql_text {
namespace {

bool is_identifier_byte(unsigned char c) {
  return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '#' || c == '$' || c == '@' || c == '_' || c >= 0x80;
}

bool starts_word(unsigned char c) { return scan::is_ascii_letter(c) || c == '#' || c == '_' || c >= 0x80; }

struct Statement {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<StatementWord> words;
};

struct Batch {
  std::vector<Statement> statements;
  bool uses_variables = false;
};

enum class GoLine { No, Plain, Counted };

class TsqlSplitter {
 public:
  explicit TsqlSplitter(std::string_view text) : text_(text) { batches_.emplace_back(); }

  Expected<std::vector<SplitStatement>, AppError> run() {
    while (pos_ < text_.size()) {
      if (std::optional<AppError> error = step()) return Unexpected(std::move(*error));
    }
    if (paren_depth_ != 0) return Unexpected(choose_complete_statement());
    close_statement();
    return build();
  }

 private:
  unsigned char at(std::size_t i) const { return scan::byte_at(text_, i); }

  std::optional<AppError> step() {
    const unsigned char c = at(pos_);
    if (const std::optional<scan::RunEnd> skipped = scan::space_or_comment_end(text_, pos_, true)) {
      if (!skipped->closed) return choose_complete_statement();
      pos_ = skipped->end;
      return std::nullopt;
    }
    if (c == ';') {
      if (paren_depth_ == 0 && block_depth_ == 0) close_statement();
      ++pos_;
      return std::nullopt;
    }
    if (c == 'G' || c == 'g') {
      std::size_t line_end = 0;
      switch (go_line(line_end)) {
        case GoLine::Counted:
          return AppError(ErrorCode::sql_invalid_scope,
                          "GO with a count repeats a batch in sqlcmd; Ondrel runs each batch once. Remove the count, "
                          "or repeat the batch with a WHILE loop.");
        case GoLine::Plain:
          if (paren_depth_ != 0) return choose_complete_statement();
          close_statement();
          batches_.emplace_back();
          block_depth_ = 0;
          pos_ = line_end;
          return std::nullopt;
        case GoLine::No:
          break;
      }
    }
    if (!open_) {
      open_ = true;
      start_ = pos_;
    }
    if (c == '\'' || c == '"' || c == '[') {
      const scan::RunEnd run = scan::quoted_run_end(text_, pos_, c == '[' ? ']' : c, true, false);
      if (!run.closed) return choose_complete_statement();
      take_token(run.end);
      return std::nullopt;
    }
    if (c == '@') {
      if (at(pos_ + 1) == '@' && pos_ + 1 < text_.size()) {
        std::size_t i = pos_ + 2;
        while (i < text_.size() && is_identifier_byte(at(i))) ++i;
        take_token(i);
        return std::nullopt;
      }
      batches_.back().uses_variables = true;
      std::size_t i = pos_ + 1;
      while (i < text_.size() && is_identifier_byte(at(i))) ++i;
      record_word(pos_, i);
      return std::nullopt;
    }
    if (starts_word(c)) {
      std::size_t i = pos_ + 1;
      while (i < text_.size() && is_identifier_byte(at(i))) ++i;
      if (i == pos_ + 1 && (c == 'N' || c == 'n') && at(i) == '\'' && i < text_.size()) {
        take_token(i);  // the prefix of a Unicode string, which the next step reads
        return std::nullopt;
      }
      record_word(pos_, i);
      return std::nullopt;
    }
    if (c == '(') {
      ++paren_depth_;
    } else if (c == ')') {
      if (paren_depth_ == 0) return choose_complete_statement();
      --paren_depth_;
    }
    take_token(pos_ + 1);
    return std::nullopt;
  }

  void take_token(std::size_t end) {
    pos_ = end;
    last_token_end_ = end;
  }

  // The run of ASCII letters after spaces, tabs and line breaks only (comments are not skipped).
  std::string_view next_letters(std::size_t from) const {
    while (from < text_.size() && scan::is_space(at(from))) ++from;
    std::size_t end = from;
    while (end < text_.size() && scan::is_ascii_letter(at(end))) ++end;
    return text_.substr(from, end - from);
  }

  bool next_word_is_one_of(std::size_t from, std::initializer_list<std::string_view> words) const {
    const std::string_view next = next_letters(from);
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return ascii::equals_ignoring_case(next, w); });
  }

  void record_word(std::size_t begin, std::size_t end) {
    std::string word = ascii::to_upper(text_.substr(begin, end - begin));
    if (word == "CASE") {
      ++block_depth_;
    } else if (word == "BEGIN") {
      if (!next_word_is_one_of(end, {"TRAN", "TRANSACTION", "DISTRIBUTED", "DIALOG", "CONVERSATION"})) ++block_depth_;
    } else if (word == "END") {
      if (!next_word_is_one_of(end, {"CONVERSATION"}) && block_depth_ > 0) --block_depth_;
    }
    words_.push_back(StatementWord{std::move(word), paren_depth_});
    take_token(end);
  }

  // A G at the current position starts a GO line when only spaces, tabs and carriage returns stand
  // before it on its line, an O follows, no identifier character follows that, and the rest of the
  // line (before a "--" comment) is empty or a count.
  GoLine go_line(std::size_t& line_end) const {
    for (std::size_t i = pos_; i > 0; --i) {
      const unsigned char before = at(i - 1);
      if (before == '\n') break;
      if (before != ' ' && before != '\t' && before != '\r') return GoLine::No;
    }
    if (at(pos_ + 1) != 'O' && at(pos_ + 1) != 'o') return GoLine::No;
    if (pos_ + 2 < text_.size() && is_identifier_byte(at(pos_ + 2))) return GoLine::No;
    line_end = scan::next_line_feed(text_, pos_ + 2);
    std::string_view rest = text_.substr(pos_ + 2, line_end - (pos_ + 2));
    if (const std::size_t comment = rest.find("--"); comment != std::string_view::npos) rest = rest.substr(0, comment);
    rest = utf8::trim_white_space(rest);
    if (rest.empty()) return GoLine::Plain;
    if (!std::all_of(rest.begin(), rest.end(), [](char d) { return scan::is_ascii_digit(static_cast<unsigned char>(d)); })) {
      return GoLine::No;
    }
    const std::size_t first_nonzero = rest.find_first_not_of('0');
    const std::string_view count = first_nonzero == std::string_view::npos ? std::string_view() : rest.substr(first_nonzero);
    return count == "1" ? GoLine::Plain : GoLine::Counted;
  }

  void close_statement() {
    if (!open_) return;
    batches_.back().statements.push_back(Statement{start_, last_token_end_, std::move(words_)});
    words_.clear();
    open_ = false;
  }

  static bool is_module_definition(const Statement& statement) {
    const std::vector<StatementWord>& w = statement.words;
    std::string_view looked_at;
    if (w.size() >= 3 && w[0].text == "CREATE" && w[1].text == "OR" && w[2].text == "ALTER") {
      if (w.size() >= 4) looked_at = w[3].text;
    } else if (w.size() >= 2 && (w[0].text == "CREATE" || w[0].text == "ALTER")) {
      looked_at = w[1].text;
    }
    return looked_at == "PROC" || looked_at == "PROCEDURE" || looked_at == "FUNCTION" || looked_at == "TRIGGER" ||
           looked_at == "VIEW";
  }

  Expected<std::vector<SplitStatement>, AppError> build() {
    std::vector<SplitStatement> records;
    scan::Utf16Counter offsets(text_);
    for (const Batch& batch : batches_) {
      if (batch.statements.empty()) continue;
      const bool unit = batch.uses_variables || std::any_of(batch.statements.begin(), batch.statements.end(),
                                                            [](const Statement& s) { return is_module_definition(s); });
      if (!unit) {
        for (const Statement& statement : batch.statements) {
          records.push_back(scan::make_split_statement(text_, offsets, statement.start, statement.start, statement.end,
                                                       classify_tsql_statement(statement.words)));
        }
        continue;
      }
      StatementVerdict verdict = classify_tsql_statement(batch.statements.front().words);
      for (std::size_t i = 1; i < batch.statements.size(); ++i) {
        StatementVerdict next = classify_tsql_statement(batch.statements[i].words);
        if (next.safety >= verdict.safety) verdict = std::move(next);
      }
      const std::size_t start = batch.statements.front().start;
      records.push_back(scan::make_split_statement(text_, offsets, start, start, batch.statements.back().end,
                                                   std::move(verdict)));
    }
    if (records.empty()) return Unexpected(choose_complete_statement());
    return records;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t paren_depth_ = 0;
  std::uint32_t block_depth_ = 0;
  bool open_ = false;
  std::size_t start_ = 0;
  std::size_t last_token_end_ = 0;
  std::vector<StatementWord> words_;
  std::vector<Batch> batches_;
};

}  // namespace

Expected<std::vector<SplitStatement>, AppError> split_sqlserver_batches(std::string_view text) {
  return TsqlSplitter(text).run();
}

}  // namespace ondrel::sql_text
