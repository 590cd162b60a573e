#include "core/sql_text/tsql_transaction_control.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "base/ascii.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

constexpr std::string_view kPreamble =
    "SQL Server runs a statement with query parameters through sp_executesql, which fails (error 266) when the "
    "statement ends with more or fewer open transactions than it started with, leaving its transaction open or a "
    "COMMIT already done. ";
constexpr std::string_view kAdvice =
    " Run the transaction statements on their own (select them, or end the batch with GO), or write BEGIN "
    "TRANSACTION … COMMIT in straight-line code, or inside BEGIN TRY with ROLLBACK first in BEGIN CATCH.";
constexpr std::string_view kSomePaths =
    "A BEGIN TRANSACTION, COMMIT or ROLLBACK here runs only on some paths (IF, ELSE, WHILE, GOTO, RETURN, BREAK, "
    "CONTINUE or THROW), so Ondrel can't tell that the transaction always ends.";
constexpr std::string_view kNotBegun = "This statement commits or rolls back a transaction it didn't begin.";
constexpr std::string_view kNotEnded = "This statement begins a transaction it doesn't always commit or roll back.";

enum class TokenKind : std::uint8_t { Word, Quoted, Symbol };

struct Token {
  TokenKind kind;
  std::string text;  // upper-cased word, or the symbol; empty for quoted text
};

bool is_word_byte(unsigned char c) {
  return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '#' || c == '$' || c == '@' || c == '_' || c >= 0x80;
}

std::vector<Token> tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (const std::optional<scan::RunEnd> skipped = scan::space_or_comment_end(sql, i, true)) {
      i = skipped->end;
    } else if (c == '\'' || c == '"' || c == '[') {
      i = scan::quoted_run_end(sql, i, c == '[' ? ']' : c, true, false).end;
      tokens.push_back(Token{TokenKind::Quoted, {}});
    } else if (is_word_byte(c)) {
      const std::size_t start = i;
      while (i < sql.size() && is_word_byte(static_cast<unsigned char>(sql[i]))) ++i;
      tokens.push_back(Token{TokenKind::Word, ascii::to_upper(sql.substr(start, i - start))});
    } else {
      tokens.push_back(Token{TokenKind::Symbol, std::string(1, sql[i])});
      ++i;
    }
  }
  return tokens;
}

enum class Event : std::uint8_t { Begin, Commit, Rollback, GuardedRollback, Branch, Throw };

bool is_transaction_event(Event e) { return e <= Event::GuardedRollback; }
bool is_conditional_event(Event e) {
  return e == Event::GuardedRollback || e == Event::Branch || e == Event::Throw;
}

struct Block {
  std::vector<Event> try_events;
  std::vector<Event> catch_events;
};

struct Section {
  std::size_t block;
  bool is_catch;
};

class Reader {
 public:
  explicit Reader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::optional<std::string_view> finding() {
    for (const Token& t : tokens_) {
      if (t.kind == TokenKind::Word && t.text == "IMPLICIT_TRANSACTIONS") {
        return "It sets IMPLICIT_TRANSACTIONS, so its statements open transactions of their own.";
      }
    }
    read();
    return decide();
  }

 private:
  bool word_at(std::size_t i, std::string_view text) const {
    return i < tokens_.size() && tokens_[i].kind == TokenKind::Word && tokens_[i].text == text;
  }
  bool symbol_at(std::size_t i, char c) const {
    return i < tokens_.size() && tokens_[i].kind == TokenKind::Symbol && tokens_[i].text[0] == c;
  }
  bool any_word_at(std::size_t i) const { return i < tokens_.size() && tokens_[i].kind == TokenKind::Word; }

  void record(Event e) {
    if (stack_.empty()) {
      top_level_.push_back(e);
      return;
    }
    Block& block = blocks_[stack_.back().block];
    (stack_.back().is_catch ? block.catch_events : block.try_events).push_back(e);
  }

  // IF @@TRANCOUNT > 0 ROLLBACK, or IF XACT_STATE() <> 0 ROLLBACK: the number of tokens of a
  // guarded rollback starting at the IF, or 0.
  std::size_t guarded_rollback_length(std::size_t i) const {
    if (word_at(i + 1, "@@TRANCOUNT") && symbol_at(i + 2, '>') && word_at(i + 3, "0") && word_at(i + 4, "ROLLBACK")) {
      return 5;
    }
    const bool not_equal = (symbol_at(i + 4, '!') && symbol_at(i + 5, '=')) || (symbol_at(i + 4, '<') && symbol_at(i + 5, '>'));
    if (word_at(i + 1, "XACT_STATE") && symbol_at(i + 2, '(') && symbol_at(i + 3, ')') && not_equal &&
        word_at(i + 6, "0") && word_at(i + 7, "ROLLBACK")) {
      return 8;
    }
    return 0;
  }

  void open_section(std::size_t block, bool is_catch) {
    if (!stack_.empty()) nested_ = true;
    stack_.push_back(Section{block, is_catch});
  }

  void read() {
    std::size_t i = 0;
    while (i < tokens_.size()) {
      if (tokens_[i].kind != TokenKind::Word) {
        ++i;
        continue;
      }
      const std::string& w = tokens_[i].text;
      if (w == "IF") {
        const std::size_t guarded = guarded_rollback_length(i);
        record(guarded != 0 ? Event::GuardedRollback : Event::Branch);
        i += guarded != 0 ? guarded : 1;
      } else if (w == "ELSE" || w == "GOTO" || w == "WHILE" || w == "BREAK" || w == "RETURN" || w == "CONTINUE") {
        record(Event::Branch);
        ++i;
      } else if (w == "THROW") {
        record(Event::Throw);
        ++i;
      } else if (w == "COMMIT") {
        record(Event::Commit);
        ++i;
      } else if (w == "BEGIN" && word_at(i + 1, "TRY")) {
        blocks_.emplace_back();
        open_section(blocks_.size() - 1, false);
        i += 2;
      } else if (w == "BEGIN" && word_at(i + 1, "CATCH")) {
        if (blocks_.empty()) blocks_.emplace_back();
        open_section(blocks_.size() - 1, true);
        i += 2;
      } else if (w == "END" && (word_at(i + 1, "TRY") || word_at(i + 1, "CATCH"))) {
        if (!stack_.empty()) stack_.pop_back();
        i += 2;
      } else if (w == "BEGIN" && (word_at(i + 1, "TRAN") || word_at(i + 1, "TRANSACTION") || word_at(i + 1, "DISTRIBUTED"))) {
        record(Event::Begin);
        if (!word_at(i + 1, "DISTRIBUTED") && any_word_at(i + 2)) {
          const std::string& name = tokens_[i + 2].text;
          if (name.starts_with('@')) {
            variable_name_ = true;
          } else {
            transaction_names_.insert(name);
          }
        }
        i += 2;
      } else if (w == "SAVE" && (word_at(i + 1, "TRAN") || word_at(i + 1, "TRANSACTION"))) {
        if (any_word_at(i + 2) && !tokens_[i + 2].text.starts_with('@')) savepoints_.insert(tokens_[i + 2].text);
        i += 3;
      } else if (w == "ROLLBACK") {
        const bool to_savepoint = (word_at(i + 1, "TRAN") || word_at(i + 1, "TRANSACTION")) && !variable_name_ &&
                                  any_word_at(i + 2) && savepoints_.contains(tokens_[i + 2].text) &&
                                  !transaction_names_.contains(tokens_[i + 2].text);
        if (to_savepoint) {
          i += 3;
        } else {
          record(Event::Rollback);
          ++i;
        }
      } else {
        ++i;
      }
    }
  }

  static std::optional<std::string_view> balance(const std::vector<Event>& events) {
    int open = 0;
    for (const Event e : events) {
      if (e == Event::Begin) {
        ++open;
      } else if (e == Event::Commit) {
        if (open == 0) return kNotBegun;
        --open;
      } else if (e == Event::Rollback) {
        if (open == 0) return kNotBegun;
        open = 0;
      }
    }
    return open > 0 ? std::optional<std::string_view>(kNotEnded) : std::nullopt;
  }

  static bool holds(const std::vector<Event>& events, bool (*test)(Event)) {
    return std::any_of(events.begin(), events.end(), test);
  }

  std::optional<std::string_view> decide() const {
    bool any_transaction = holds(top_level_, is_transaction_event);
    for (const Block& b : blocks_) {
      any_transaction = any_transaction || holds(b.try_events, is_transaction_event) || holds(b.catch_events, is_transaction_event);
    }
    if (!any_transaction) return std::nullopt;
    if (blocks_.empty()) {
      if (holds(top_level_, is_conditional_event)) return kSomePaths;
      return balance(top_level_);
    }
    if (nested_ || holds(top_level_, is_transaction_event)) {
      return "Its transaction statements sit in nested TRY/CATCH blocks, or both inside and outside them, which "
             "Ondrel doesn't follow.";
    }
    for (const Block& b : blocks_) {
      if (holds(b.try_events, is_transaction_event)) {
        if (holds(b.try_events, is_conditional_event)) return kSomePaths;
        if (std::optional<std::string_view> found = balance(b.try_events)) return found;
      }
      if (std::any_of(b.catch_events.begin(), b.catch_events.end(),
                      [](Event e) { return e == Event::Begin || e == Event::Commit; })) {
        return "Its BEGIN CATCH begins or commits a transaction.";
      }
      const bool try_begins = std::find(b.try_events.begin(), b.try_events.end(), Event::Begin) != b.try_events.end();
      const bool catch_rolls_back = !b.catch_events.empty() && (b.catch_events.front() == Event::Rollback ||
                                                                b.catch_events.front() == Event::GuardedRollback);
      if (try_begins && !catch_rolls_back) {
        return "Its BEGIN CATCH doesn't start by rolling back the transaction its BEGIN TRY began (ROLLBACK, or IF "
               "@@TRANCOUNT > 0 ROLLBACK).";
      }
    }
    return std::nullopt;
  }

  std::vector<Token> tokens_;
  std::vector<Event> top_level_;
  std::vector<Block> blocks_;
  std::vector<Section> stack_;
  bool nested_ = false;
  bool variable_name_ = false;
  std::set<std::string> transaction_names_;
  std::set<std::string> savepoints_;
};

}  // namespace

std::optional<std::string> check_parameterized_transaction_control(std::span<const ParameterizedStatement> statements) {
  for (const ParameterizedStatement& statement : statements) {
    if (!statement.has_parameters) continue;
    if (std::optional<std::string_view> found = Reader(tokenize(statement.sql)).finding()) {
      std::string message(kPreamble);
      message += *found;
      message += kAdvice;
      return message;
    }
  }
  return std::nullopt;
}

}  // namespace ondrel::sql_text
