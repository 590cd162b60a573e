#include "core/address_race/host_addresses.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace ondrel::address_race {
namespace {

AppError name_not_resolved() { return AppError::of(ErrorCode::connection_name_resolution_failed); }

void add_once(AddressList& list, const asio::ip::address& address) {
  if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
}

}  // namespace

asio::awaitable<Expected<AddressList, AppError>> resolve_host_addresses(std::string host, std::uint16_t port,
                                                                        Limits limits) {
  AddressList addresses;
  asio::error_code literal_error;
  const asio::ip::address literal = asio::ip::make_address(host, literal_error);
  if (!literal_error) {
    addresses.push_back(literal);
    co_return addresses;
  }
  if (limits.cancel.is_cancelled() || limits.deadline.expired()) co_return Unexpected(name_not_resolved());

  const auto executor = co_await asio::this_coro::executor;
  // Shared with the handlers below, which may run after this coroutine has moved on.
  auto resolver = std::make_shared<asio::ip::tcp::resolver>(executor);
  // The system lookup cannot be interrupted; cancelling the resolver answers at once and drops
  // whatever the lookup finds later.
  asio::steady_timer deadline_timer(executor);
  deadline_timer.expires_at(limits.deadline.instant());
  deadline_timer.async_wait([resolver](const asio::error_code& error) {
    if (!error) resolver->cancel();
  });
  const auto subscription = limits.cancel.subscribe([resolver, executor] {
    asio::post(executor, [resolver] { resolver->cancel(); });
  });
  asio::error_code error;
  const std::string service = std::to_string(port);
  auto token = asio::redirect_error(asio::use_awaitable, error);
  const auto results = co_await resolver->async_resolve(host, service, token);
  deadline_timer.cancel();
  limits.cancel.unsubscribe(subscription);
  if (error) co_return Unexpected(name_not_resolved());
  for (const auto& entry : results) add_once(addresses, entry.endpoint().address());
  if (addresses.empty()) co_return Unexpected(name_not_resolved());
  co_return interleave_address_families(std::move(addresses));
}

AddressList interleave_address_families(AddressList addresses) {
  if (addresses.empty()) return addresses;
  const bool first_is_v4 = addresses.front().is_v4();
  AddressList first_family;
  AddressList other_family;
  for (auto& address : addresses) (address.is_v4() == first_is_v4 ? first_family : other_family).push_back(address);
  AddressList result;
  result.reserve(addresses.size());
  for (std::size_t i = 0; i < std::max(first_family.size(), other_family.size()); ++i) {
    if (i < first_family.size()) result.push_back(first_family[i]);
    if (i < other_family.size()) result.push_back(other_family[i]);
  }
  return result;
}

AppError append_tried_addresses(AppError error, const AddressList& tried) {
  if (tried.empty()) return error;
  std::string list;
  for (std::size_t i = 0; i < tried.size(); ++i) {
    if (i > 0) list += i + 1 == tried.size() ? " and " : ", ";
    list += tried[i].to_string();
  }
  return AppError(error.code(), std::string(error.message()) + " Tried " + list + ".");
}

}  // namespace ondrel::address_race
