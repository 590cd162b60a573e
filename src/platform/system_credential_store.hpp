#pragma once
// The credential store of the desktop session: the freedesktop Secret Service (gnome-keyring,
// KWallet) reached through libsecret. Without a session bus or a running service every call
// fails as unavailable.

#include <memory>

#include "platform/credential_store.hpp"

namespace ondrel::platform {

std::shared_ptr<CredentialStore> make_system_credential_store();

}  // namespace ondrel::platform
