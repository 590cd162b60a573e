#include "platform/package_identity.hpp"

namespace ondrel::platform {

// Linux has no package identity: the application is never the store-packaged installation here.
bool is_store_package() { return false; }

}  // namespace ondrel::platform
