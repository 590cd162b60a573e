#pragma once
// Whether the application runs as the store-packaged installation, which manages its own updates
// and link registration.

namespace ondrel::platform {

// Constant for the life of the process.
bool is_store_package();

}  // namespace ondrel::platform
