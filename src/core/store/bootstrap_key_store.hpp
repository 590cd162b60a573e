#pragma once
// Where the store key lives until secure storage is activated: "metadata.bootstrap" beside the store,
// 33 bytes: the format version 0x01, then the 32 key bytes.

#include <filesystem>
#include <optional>

#include "base/expected.hpp"
#include "core/store/store_error.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::store {

inline constexpr std::size_t kStoreKeySize = 32;

class BootstrapKeyStore {
 public:
  virtual ~BootstrapKeyStore() = default;
  // None when the file does not exist.
  virtual Expected<std::optional<platform::SecretBytes>, AppError> load(const std::filesystem::path& path) = 0;
  // Creates the file; fails when it already exists.
  virtual Expected<void, AppError> store(const std::filesystem::path& path, const platform::SecretBytes& key) = 0;
  // Fails also when the file is already gone.
  virtual Expected<void, AppError> remove(const std::filesystem::path& path) = 0;
};

class BootstrapKeyFile final : public BootstrapKeyStore {
 public:
  Expected<std::optional<platform::SecretBytes>, AppError> load(const std::filesystem::path& path) override;
  Expected<void, AppError> store(const std::filesystem::path& path, const platform::SecretBytes& key) override;
  Expected<void, AppError> remove(const std::filesystem::path& path) override;
};

}  // namespace ondrel::store
