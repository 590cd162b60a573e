#pragma once
// The store's errors, each with the message its code carries.

#include "contracts/error.hpp"

namespace ondrel::store {

using ondrel::AppError;
using ondrel::ErrorCode;

inline AppError profile_store_unavailable() { return AppError::of(ErrorCode::profile_store_unavailable); }
inline AppError database_key_invalid() { return AppError::of(ErrorCode::database_key_invalid); }
inline AppError database_corrupt() { return AppError::of(ErrorCode::database_corrupt); }
inline AppError database_key_missing() { return AppError::of(ErrorCode::database_key_missing); }
inline AppError database_key_unavailable() { return AppError::of(ErrorCode::database_key_unavailable); }
inline AppError secure_storage_activation_failed() { return AppError::of(ErrorCode::secure_storage_activation_failed); }
inline AppError secure_storage_required() { return AppError::of(ErrorCode::secure_storage_required); }
inline AppError secure_storage_reset_refused() { return AppError::of(ErrorCode::secure_storage_reset_refused); }
inline AppError secure_storage_reset_failed() { return AppError::of(ErrorCode::secure_storage_reset_failed); }
inline AppError invalid_application_metadata() { return AppError::of(ErrorCode::invalid_application_metadata); }
inline AppError profile_not_found() { return AppError::of(ErrorCode::profile_not_found); }

}  // namespace ondrel::store
