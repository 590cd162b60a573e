#include "core/engine_inspector/inspector_errors.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ondrel::engine_inspector {
namespace {

TEST(SelectionDetailsError, DropsTheUnderlyingFailure) {
  const AppError error = selection_details_error(std::string("relation secret_table missing"));
  EXPECT_EQ(error.code(), ErrorCode::inspector_query_failed);
  EXPECT_EQ(error.message(), "Ondrel could not load details for this selection.");
}

}  // namespace
}  // namespace ondrel::engine_inspector
