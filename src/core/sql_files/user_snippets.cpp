#include "core/sql_files/user_snippets.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/utf8.hpp"
#include "platform/data_folder.hpp"

namespace ondrel::sql_files {
namespace {

AppError folder_unavailable() { return AppError::of(ErrorCode::app_folder_unavailable); }

std::string trimmed(std::string_view text) { return std::string(utf8::trim_white_space(text)); }

bool is_one_word(std::string_view word) {
  if (word.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(word.front())) return false;
  for (char c : word) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The digits right after `label` in the JSON reader's text ("... at line N, column M: ...").
std::string number_after(const std::string& text, std::string_view label) {
  auto at = text.find(label);
  if (at == std::string::npos) return "1";
  std::string digits;
  for (std::size_t i = at + label.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) digits += text[i];
  return digits.empty() ? "1" : digits;
}

std::string invalid_json_message(const std::string& reader_text) {
  return "The snippets file isn\u2019t valid JSON (line " + number_after(reader_text, "line ") + ", column " +
         number_after(reader_text, "column ") + ").";
}

std::string skipped_message(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " snippet was" : " snippets were") +
         " skipped: each needs a one-word \"trigger\" and a \"body\".";
}

std::optional<UserSnippet> snippet_from(const Json& entry) {
  auto trigger_text = snippet_field_text(json::member(entry, "trigger"));
  auto body = snippet_field_text(json::member(entry, "body"));
  if (!trigger_text || !body) return std::nullopt;
  std::string trigger = trimmed(*trigger_text);
  if (!is_one_word(trigger)) return std::nullopt;
  if (utf8::trim_white_space(*body).empty()) return std::nullopt;

  UserSnippet snippet;
  auto label = snippet_field_text(json::member(entry, "label"));
  snippet.label = label && !utf8::trim_white_space(*label).empty() ? *label : trigger;
  snippet.description = snippet_field_text(json::member(entry, "description")).value_or(std::string());
  if (const Json* engines = json::member(entry, "engines"); engines && engines->is_array()) {
    for (const Json& engine : *engines) {
      if (auto name = json::string(engine)) snippet.engines.push_back(lower_ascii(trimmed(*name)));
    }
  }
  snippet.trigger = std::move(trigger);
  snippet.body = std::move(*body);
  return snippet;
}

}  // namespace

Json UserSnippet::to_json() const {
  Json out = Json::object();
  out["trigger"] = trigger;
  out["label"] = label;
  out["description"] = description;
  out["body"] = body;
  out["engines"] = engines;
  return out;
}

Json UserSnippetsReply::to_json() const {
  Json out = Json::object();
  out["path"] = path;
  Json list = Json::array();
  for (const auto& snippet : snippets) list.push_back(snippet.to_json());
  out["snippets"] = std::move(list);
  out["error"] = error ? Json(*error) : Json(nullptr);
  return out;
}

const std::string& default_user_snippets_text() {
  static const std::string text =
      "{\n"
      "  \"snippets\": [\n"
      "    {\n"
      "      \"trigger\": \"selc\",\n"
      "      \"label\": \"Count by column\",\n"
      "      \"description\": \"Rows per value, most first\",\n"
      "      \"body\": [\n"
      "        \"SELECT ${1:column}, count(*)\",\n"
      "        \"FROM ${2:table}\",\n"
      "        \"GROUP BY ${1:column}\",\n"
      "        \"ORDER BY count(*) DESC;\"\n"
      "      ]\n"
      "    }\n"
      "  ]\n"
      "}\n";
  return text;
}

std::filesystem::path user_snippets_path_in(const std::filesystem::path& data_folder) {
  return data_folder / kUserSnippetsFileName;
}

Expected<std::filesystem::path, AppError> user_snippets_path() {
  auto folder = platform::application_data_folder();
  if (!folder) return Unexpected(folder_unavailable());
  return user_snippets_path_in(*folder);
}

std::optional<std::string> snippet_field_text(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  if (!value->is_array()) return std::nullopt;
  std::string joined;
  bool first = true;
  for (const Json& element : *value) {
    if (!element.is_string()) return std::nullopt;
    if (!first) joined += '\n';
    joined += element.get_ref<const std::string&>();
    first = false;
  }
  return joined;
}

UserSnippetsReply read_user_snippets_file(const std::filesystem::path& path) {
  UserSnippetsReply reply;
  reply.path = utf8::to_valid(path.string());

  std::error_code status_error;
  auto status = std::filesystem::status(path, status_error);
  if (status_error || !std::filesystem::exists(status)) return reply;
  std::uintmax_t size = 0;
  if (std::filesystem::is_regular_file(status)) {
    size = std::filesystem::file_size(path, status_error);
    if (status_error) return reply;
  }
  if (size > kUserSnippetsMaxBytes) {
    reply.error = "The snippets file is larger than 1 MB, so it wasn\u2019t read.";
    return reply;
  }

  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) {
    // Bounded even if the file grew after the size check.
    text.resize(static_cast<std::size_t>(kUserSnippetsMaxBytes) + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  if (!in && !in.eof()) {
    reply.error = "The snippets file couldn\u2019t be read.";
    return reply;
  }
  if (text.size() > kUserSnippetsMaxBytes) {
    reply.error = "The snippets file is larger than 1 MB, so it wasn\u2019t read.";
    return reply;
  }
  if (!utf8::is_valid(text)) {
    reply.error = "The snippets file couldn\u2019t be read.";
    return reply;
  }
  std::string_view body(text);
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);

  auto parsed = json::parse(body);
  if (!parsed) {
    reply.error = invalid_json_message(parsed.error().message);
    return reply;
  }

  const Json* list = nullptr;
  if (parsed->is_array()) {
    list = &*parsed;
  } else if (const Json* member = json::member(*parsed, "snippets"); member && member->is_array()) {
    list = member;
  }
  if (list == nullptr) return reply;

  std::size_t skipped = 0;
  for (const Json& entry : *list) {
    if (auto snippet = snippet_from(entry)) {
      reply.snippets.push_back(std::move(*snippet));
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) reply.error = skipped_message(skipped);
  return reply;
}

Expected<std::string, AppError> open_user_snippets_in_editor(const std::filesystem::path& path,
                                                             const FileOpener& open_with_default_app) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) {
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return Unexpected(folder_unavailable());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << default_user_snippets_text();
    out.flush();
    if (!out) return Unexpected(folder_unavailable());
  }
  if (!open_with_default_app || !open_with_default_app(path)) return Unexpected(folder_unavailable());
  return utf8::to_valid(path.string());
}

}  // namespace ondrel::sql_files
