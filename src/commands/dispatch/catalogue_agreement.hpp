#pragma once
// Whether a command's binding agrees with its catalogue entry, as a constant expression: every
// binding of the application's table is checked when it is compiled (command_binding.hpp).
//
// The page-visible parameters (JSON arguments and channels) are the page's contract: the body
// decodes exactly the catalogue's, in its order, each as optional as the catalogue says, so the
// page sees the same first failure for the same payload. The rest is wiring: the body may leave
// out state objects, the application handle and the window it does not use, and takes the state
// objects that the catalogue reaches through the application handle as state parameters of their
// own, at the handle's place.

#include <cstdint>
#include <span>
#include <string_view>

#include "commands/dispatch/command_catalogue.hpp"
#include "commands/dispatch/command_catalogue_entries.hpp"

namespace ondrel::commands {

enum class Disagreement : std::uint8_t {
  none,
  not_in_catalogue,
  kind_differs,
  page_parameter_not_listed,
  page_parameter_left_out,
  page_parameter_differs,
  optional_differs,
  state_not_given,
  state_unknown,
  app_or_window_not_given,
};

constexpr std::string_view disagreement_text(Disagreement disagreement) noexcept {
  switch (disagreement) {
    case Disagreement::none: return {};
    case Disagreement::not_in_catalogue: return "the command is not in the catalogue";
    case Disagreement::kind_differs: return "the binding's kind (sync or async) differs from the catalogue's";
    case Disagreement::page_parameter_not_listed: return "the body decodes a page parameter the catalogue does not list";
    case Disagreement::page_parameter_left_out: return "the body leaves out or moves a page parameter of the catalogue";
    case Disagreement::page_parameter_differs:
      return "the body's page parameters differ from the catalogue's in name, kind or order";
    case Disagreement::optional_differs:
      return "the body's page parameter differs from the catalogue's in being optional";
    case Disagreement::state_not_given: return "the body takes a state object the catalogue does not give it";
    case Disagreement::state_unknown: return "the body takes a state object the catalogue does not know";
    case Disagreement::app_or_window_not_given:
      return "the body takes the application or the window where the catalogue does not give it";
  }
  return {};
}

constexpr bool is_page_parameter(const ParamSpec& param) noexcept {
  return param.source == ParamSource::json || param.source == ParamSource::channel;
}

// Why the body's parameter list does not agree with the entry's; none when it does.
constexpr Disagreement parameters_disagreement(const CommandSpec& entry, std::span<const ParamSpec> body) noexcept {
  std::size_t next = 0;  // the first catalogue parameter not matched yet
  for (const ParamSpec& param : body) {
    // The catalogue's wiring parameters that the body leaves out are passed over; its page
    // parameters never are.
    while (next < entry.params.size()) {
      const ParamSpec& listed = entry.params[next];
      if (is_page_parameter(param) || is_page_parameter(listed)) break;
      if (listed.source == param.source && listed.state == param.state) break;
      if (param.source == ParamSource::state && listed.source == ParamSource::app) break;
      ++next;
    }
    if (next == entry.params.size()) {
      if (is_page_parameter(param)) return Disagreement::page_parameter_not_listed;
      if (param.source == ParamSource::state) return Disagreement::state_not_given;
      return Disagreement::app_or_window_not_given;
    }
    const ParamSpec& listed = entry.params[next];
    if (is_page_parameter(param) != is_page_parameter(listed)) {
      return is_page_parameter(listed) ? Disagreement::page_parameter_left_out : Disagreement::page_parameter_not_listed;
    }
    if (is_page_parameter(param)) {
      if (param.key != listed.key || param.source != listed.source) {
        return Disagreement::page_parameter_differs;
      }
      if (param.optional != listed.optional) return Disagreement::optional_differs;
      ++next;
      continue;
    }
    if (param.source == ParamSource::state && param.state == StateObject::none) {
      return Disagreement::state_unknown;
    }
    // A state object reached through the application handle leaves the handle in place for
    // further objects and for the handle itself.
    if (!(param.source == ParamSource::state && listed.source == ParamSource::app)) ++next;
  }
  for (; next < entry.params.size(); ++next) {
    if (is_page_parameter(entry.params[next])) return Disagreement::page_parameter_left_out;
  }
  return Disagreement::none;
}

// The same for a binding by name and kind; none when it agrees.
consteval Disagreement binding_disagreement(std::string_view name, CommandKind kind,
                                                std::span<const ParamSpec> body) noexcept {
  const CommandSpec* entry = find_catalogue_entry(name);
  if (entry == nullptr) return Disagreement::not_in_catalogue;
  if (entry->kind != kind) return Disagreement::kind_differs;
  return parameters_disagreement(*entry, body);
}

}  // namespace ondrel::commands
