#pragma once
// The last table list a shared session produced: filled by the first listing, replaced by every
// later one that succeeds, kept across failures, gone with its session (a reconnect starts empty).

#include <optional>

#include "core/connections/catalog_schemas.hpp"
#include "core/runtime/async_guarded.hpp"

namespace ondrel::connections {

using TableListCache = runtime::AsyncGuarded<std::optional<CatalogSchemas>>;

}  // namespace ondrel::connections
