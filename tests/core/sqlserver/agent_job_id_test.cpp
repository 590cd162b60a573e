#include <gtest/gtest.h>

#include "core/sqlserver/agent_job_id.hpp"

namespace ondrel::sqlserver {
namespace {

TEST(ValidateAgentJobId, AcceptsGuidsInCanonicalUpperCase) {
  EXPECT_EQ(*validate_agent_job_id("0f8fad5b-d9cb-469f-a165-70867728950e"), "0F8FAD5B-D9CB-469F-A165-70867728950E");
  const char* refused[] = {
      "{0f8fad5b-d9cb-469f-a165-70867728950e}",
      "0f8fad5bd9cb469fa16570867728950e",
      "0f8fad5b-d9cb-469f-a165-70867728950",
      "0f8fad5b-d9cb-469f-a165-70867728950g",
      "0f8fad5b-d9cb-469f-a165+70867728950e",
      "0f8fad5b-d9cb-469f-a165-7086772895\xc3\xa9",
  };
  for (const char* text : refused) {
    auto result = validate_agent_job_id(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().code(), ErrorCode::metadata_query_failed);
    EXPECT_EQ(result.error().message(), "This job no longer exists, or this login can no longer see it.");
  }
}

}  // namespace
}  // namespace ondrel::sqlserver
