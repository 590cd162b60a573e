#pragma once
// Turning a server's host name into the ordered list of distinct addresses that a connect races
// over. Every engine that connects by host name and port uses it.

#include <cstdint>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"

namespace ondrel::address_race {

// Never empty; no address twice (family and bytes compared).
using AddressList = std::vector<asio::ip::address>;

// Asks the system's resolver for (host, port); a literal address is answered as it is, without a
// lookup. Duplicates are dropped and the families interleaved. A failed lookup (whatever the
// reason) or an empty answer is connection_name_resolution_failed.
asio::awaitable<Expected<AddressList, AppError>> resolve_host_addresses(std::string host, std::uint16_t port,
                                                                        Limits limits);

// The first address's family first, then the other family's first address, and so on alternately;
// each family keeps its order and the rest of the longer one follows. So the resolver's choice
// stays first and the second family gets its chance second, not last.
AddressList interleave_address_families(AddressList addresses);

// "<message> Tried a, b and c." in the order given; the error unchanged when the list is empty.
AppError append_tried_addresses(AppError error, const AddressList& tried);

}  // namespace ondrel::address_race
