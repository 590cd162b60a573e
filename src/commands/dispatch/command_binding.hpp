#pragma once
// Binding a command's name to its parameter list and body. The dispatcher decodes the list in
// declaration order, answers the first decoding failure as the page's text, and otherwise calls
// the body with the decoded values:
//
//   sync_binding<kSetWindowTitleParameters, set_window_title_command>("set_window_title")
//   void set_window_title_command(CommandCall& call, std::string& title, bool& edited,
//                                 std::shared_ptr<CallingWindow>& window);
//
// An asynchronous body is a coroutine; the values it takes by reference live until it ends.
// sync_binding and async_binding are checked against the catalogue when they are compiled: a
// binding that disagrees stops the build at its own line, with the reason as the name of the
// function it fails on (see catalogue_agreement.hpp for the rules).

#include <string_view>
#include <tuple>
#include <utility>

#include <asio/awaitable.hpp>

#include "commands/dispatch/catalogue_agreement.hpp"
#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "commands/dispatch/dispatch_table.hpp"

namespace ondrel::commands {

template <const auto& List, auto Body>
void run_sync_command(CommandCall& call) {
  auto decoded = decode_parameters(call, List);
  if (!decoded) return call.reject_text(std::move(decoded).error());
  std::apply([&call](auto&... values) { Body(call, values...); }, *decoded);
}

template <const auto& List, auto Body>
asio::awaitable<void> run_async_command(CommandCall& call) {
  auto decoded = decode_parameters(call, List);
  if (!decoded) co_return call.reject_text(std::move(decoded).error());
  auto body = std::apply([&call](auto&... values) { return Body(call, values...); }, *decoded);
  co_await std::move(body);
}

// Bindings for tables of their own (tests, benchmarks): the name need not be in the catalogue.
template <const auto& List, auto Body>
constexpr CommandBinding uncatalogued_sync_binding(std::string_view name) {
  return {name, CommandKind::sync_command, &run_sync_command<List, Body>, nullptr};
}
template <const auto& List, auto Body>
constexpr CommandBinding uncatalogued_async_binding(std::string_view name) {
  return {name, CommandKind::async_command, nullptr, &run_async_command<List, Body>};
}

namespace catalogue_check {
// Never defined and never called outside a constant expression: reaching one stops the
// compilation, and its name says why.
void command_is_not_in_the_catalogue();
void binding_kind_sync_or_async_differs_from_the_catalogue();
void body_decodes_a_page_parameter_the_catalogue_does_not_list();
void body_leaves_out_or_moves_a_page_parameter_of_the_catalogue();
void body_page_parameters_differ_from_the_catalogue_in_name_kind_or_order();
void body_page_parameter_differs_from_the_catalogue_in_being_optional();
void body_takes_a_state_object_the_catalogue_does_not_give_it();
void body_takes_a_state_object_the_catalogue_does_not_know();
void body_takes_the_application_or_window_where_the_catalogue_does_not_give_it();

consteval void require_agreement(Disagreement disagreement) {
  switch (disagreement) {
    case Disagreement::none: return;
    case Disagreement::not_in_catalogue: return command_is_not_in_the_catalogue();
    case Disagreement::kind_differs: return binding_kind_sync_or_async_differs_from_the_catalogue();
    case Disagreement::page_parameter_not_listed: return body_decodes_a_page_parameter_the_catalogue_does_not_list();
    case Disagreement::page_parameter_left_out: return body_leaves_out_or_moves_a_page_parameter_of_the_catalogue();
    case Disagreement::page_parameter_differs: return body_page_parameters_differ_from_the_catalogue_in_name_kind_or_order();
    case Disagreement::optional_differs: return body_page_parameter_differs_from_the_catalogue_in_being_optional();
    case Disagreement::state_not_given: return body_takes_a_state_object_the_catalogue_does_not_give_it();
    case Disagreement::state_unknown: return body_takes_a_state_object_the_catalogue_does_not_know();
    case Disagreement::app_or_window_not_given: return body_takes_the_application_or_window_where_the_catalogue_does_not_give_it();
  }
}
}  // namespace catalogue_check

// The application's bindings, each checked against its catalogue entry.
template <const auto& List, auto Body>
consteval CommandBinding sync_binding(std::string_view name) {
  catalogue_check::require_agreement(binding_disagreement(name, CommandKind::sync_command, List.specs));
  return uncatalogued_sync_binding<List, Body>(name);
}
template <const auto& List, auto Body>
consteval CommandBinding async_binding(std::string_view name) {
  catalogue_check::require_agreement(binding_disagreement(name, CommandKind::async_command, List.specs));
  return uncatalogued_async_binding<List, Body>(name);
}

}  // namespace ondrel::commands
