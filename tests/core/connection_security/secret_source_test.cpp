// Secret sources: reference checks and command lines, output and failure reading, the cache, and
// whole resolutions against scripted stand-ins for op, vault and aws put on PATH.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/connection_security/secret_cache.hpp"
#include "core/connection_security/secret_command.hpp"
#include "core/connection_security/secret_output.hpp"
#include "core/connection_security/secret_resolution.hpp"

namespace ondrel::connection_security {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(SecretCommand, BuildsTheToolArguments) {
  struct Case {
    SecretManager manager;
    const char* reference;
    Args args;
    std::optional<std::string> key;
  };
  const std::vector<Case> cases = {
      {SecretManager::OnePassword, " op://Vault/Item/password ", {"read", "--no-newline", "op://Vault/Item/password"}, {}},
      {SecretManager::OnePassword, "op://", {"read", "--no-newline", "op://"}, {}},
      {SecretManager::Vault, "secret/app/db", {"kv", "get", "-field=password", "secret/app/db"}, {}},
      {SecretManager::Vault, "/secret/app/db#user", {"kv", "get", "-field=user", "secret/app/db"}, {}},
      {SecretManager::Vault, "http://127.0.0.1:8200/secret/db#pw", {"kv", "get", "-field=pw", "-address=http://127.0.0.1:8200", "secret/db"}, {}},
      {SecretManager::Vault, "http://LocalHost/kv/x", {"kv", "get", "-field=password", "-address=http://LocalHost", "kv/x"}, {}},
      {SecretManager::Vault, "http://[::1]:8200/kv/x", {"kv", "get", "-field=password", "-address=http://[::1]:8200", "kv/x"}, {}},
      {SecretManager::Vault, "https://vault.corp:8200/kv/x", {"kv", "get", "-field=password", "-address=https://vault.corp:8200", "kv/x"}, {}},
      {SecretManager::AwsSecretsManager, "prod/app/db",
       {"secretsmanager", "get-secret-value", "--secret-id", "prod/app/db", "--query", "SecretString", "--output", "text"}, {}},
      {SecretManager::AwsSecretsManager, "a#b#c",
       {"secretsmanager", "get-secret-value", "--secret-id", "a#b", "--query", "SecretString", "--output", "text"}, "c"},
      {SecretManager::AwsSecretsManager, "arn:aws:secretsmanager:eu-west-1:123:secret:db#password",
       {"secretsmanager", "get-secret-value", "--secret-id", "arn:aws:secretsmanager:eu-west-1:123:secret:db", "--query",
        "SecretString", "--output", "text", "--region", "eu-west-1"},
       "password"},
      {SecretManager::AwsSecretsManager, "arn:aws",
       {"secretsmanager", "get-secret-value", "--secret-id", "arn:aws", "--query", "SecretString", "--output", "text"}, {}},
  };
  for (const Case& c : cases) {
    auto command = build_secret_command(c.manager, c.reference);
    ASSERT_TRUE(command) << c.reference << ": " << command.error();
    EXPECT_EQ(command->args, c.args) << c.reference;
    EXPECT_EQ(command->json_key, c.key) << c.reference;
  }
}

TEST(SecretCommand, RefusesReferencesThatCouldBecomeOptions) {
  const std::string vault_message =
      "A Vault reference is path#field, like secret/app/db#password, optionally after the server address "
      "(https://vault.example.com:8200/secret/app/db#password).";
  const std::string option = "The secret reference can't start with - or hold line breaks.";
  const std::string aws = "An AWS reference is the secret's name or ARN, with #key for one key of a JSON secret (prod/app/db#password).";
  const std::vector<std::tuple<SecretManager, std::string, std::string>> cases = {
      {SecretManager::OnePassword, "  ", "Enter what to read from the secret manager."},
      {SecretManager::OnePassword, " -op://x", option},
      {SecretManager::OnePassword, "op://a\nb", option},
      {SecretManager::AwsSecretsManager, std::string("a\0b", 3), option},
      {SecretManager::Vault, "--address=http://evil/x", option},
      {SecretManager::Vault, "/-field=x#y", option},
      {SecretManager::AwsSecretsManager, "-x", option},
      {SecretManager::OnePassword, "OP://Vault/Item/password", "A 1Password reference starts with op://, like op://Vault/Item/password."},
      {SecretManager::Vault, "secret/app/db#", vault_message},
      {SecretManager::Vault, "#password", vault_message},
      {SecretManager::Vault, "ftp://host/x", vault_message},
      {SecretManager::Vault, "https://host", vault_message},
      {SecretManager::Vault, "http://vault.corp/kv/x",
       "A Vault address on another computer must use https://, so the Vault token isn't sent in the clear."},
      {SecretManager::Vault, "http://127.0.0.1.evil.com/kv/x",
       "A Vault address on another computer must use https://, so the Vault token isn't sent in the clear."},
      {SecretManager::AwsSecretsManager, "prod/app/db#", aws},
      {SecretManager::AwsSecretsManager, "#password", aws},
  };
  for (const auto& [manager, reference, message] : cases) {
    auto command = build_secret_command(manager, reference);
    ASSERT_FALSE(command) << reference;
    EXPECT_EQ(command.error(), message) << reference;
  }
}

TEST(SecretOutput, ReadsTheSecret) {
  const std::vector<std::tuple<SecretManager, std::string, std::optional<std::string>, std::string>> cases = {
      {SecretManager::OnePassword, "pw\r\n", {}, "pw"},
      {SecretManager::OnePassword, "pw\n\n", {}, "pw\n"},
      {SecretManager::OnePassword, " pw ", {}, " pw "},
      {SecretManager::AwsSecretsManager, R"({"password":"s3"})", "password", "s3"},
      {SecretManager::AwsSecretsManager, R"({"password":1234})", "password", "1234"},
  };
  for (const auto& [manager, output, key, secret] : cases) {
    auto read = read_secret_output(manager, output, key);
    ASSERT_TRUE(read) << output;
    EXPECT_EQ(*read, secret);
  }
  const std::vector<std::tuple<SecretManager, std::string, std::optional<std::string>, std::string>> refused = {
      {SecretManager::Vault, "\n", {}, "Vault returned an empty password."},
      {SecretManager::AwsSecretsManager, R"({"password":true})", "password", "The AWS Secrets Manager secret has no text key “password”."},
      {SecretManager::AwsSecretsManager, R"(["password"])", "password", "The AWS Secrets Manager secret has no text key “password”."},
      {SecretManager::AwsSecretsManager, "plain", "password",
       "AWS Secrets Manager returned a secret that is not JSON, so it has no key “password”. Leave out #password to use the whole secret."},
  };
  for (const auto& [manager, output, key, message] : refused) {
    auto read = read_secret_output(manager, output, key);
    ASSERT_FALSE(read) << output;
    EXPECT_EQ(read.error().code(), ErrorCode::connection_secret_unavailable);
    EXPECT_EQ(read.error().message(), message);
  }
}

TEST(SecretOutput, ClassifiesFailures) {
  const std::vector<std::tuple<SecretManager, std::string, std::string>> cases = {
      {SecretManager::OnePassword, "[ERROR] 2026/01/01 You are NOT CURRENTLY SIGNED IN.",
       "The 1Password CLI (op) is not signed in, or its sign-in has expired. Turn on the CLI integration in the 1Password app, or run op signin, then connect again."},
      {SecretManager::Vault, "Error: dial tcp: connection refused",
       "The Vault CLI (vault) could not reach Vault. Put the server's address before the path (https://vault.example.com:8200/secret/app/db#password): apps opened from the Dock or Start menu don't see VAULT_ADDR from a shell profile."},
      {SecretManager::AwsSecretsManager, "Could not connect to the endpoint URL",
       "The AWS CLI (aws) could not reach AWS Secrets Manager. Check the network or VPN."},
      {SecretManager::AwsSecretsManager, "Unable to locate credentials",
       "The AWS CLI (aws) is not signed in, or its sign-in has expired. Run aws sso login or aws configure, then connect again."},
      {SecretManager::OnePassword, "Error:   item   \t not\nfound.", "The 1Password CLI (op) could not read the password: item not found."},
      {SecretManager::OnePassword, " \t...\n ", "The 1Password CLI (op) could not read the password."},
      {SecretManager::OnePassword, "connection refused", "The 1Password CLI (op) could not read the password: connection refused."},
      {SecretManager::Vault, std::string(400, 'x'),
       "The Vault CLI (vault) could not read the password: " + std::string(300, 'x') + "\u2026."},
  };
  for (const auto& [manager, error_text, message] : cases) {
    EXPECT_EQ(classify_secret_tool_failure(manager, error_text).message(), message) << error_text;
  }
  EXPECT_EQ(replace_control_chars("a\x01" "b\x7f" "c\u0085d\u00e9"), "a b c d\u00e9");
}

TEST(SecretCache, EntriesLiveLessThan300Seconds) {
  SecretCache cache;
  const auto t0 = SecretCache::Clock::now();
  cache.store(SecretManager::Vault, "k", "one", t0);
  EXPECT_EQ(cache.lookup(SecretManager::Vault, "k", t0 + std::chrono::seconds(299)), "one");
  EXPECT_EQ(cache.lookup(SecretManager::OnePassword, "k", t0), std::nullopt);  // the manager is part of the key
  cache.store(SecretManager::Vault, "k", "two", t0 + std::chrono::seconds(10));
  EXPECT_EQ(cache.lookup(SecretManager::Vault, "k", t0 + std::chrono::seconds(309)), "two");
  EXPECT_EQ(cache.lookup(SecretManager::Vault, "k", t0 + std::chrono::seconds(310)), std::nullopt);
  cache.store(SecretManager::Vault, "k", "three", t0);
  cache.forget(SecretManager::Vault, "k");
  EXPECT_EQ(cache.lookup(SecretManager::Vault, "k", t0), std::nullopt);
}

// Stand-in tools: each records its arguments (one per line) and its runs, then behaves as the
// variable FAKE_MODE says.
class FakeTools : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ondrel-secret-tools-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    const std::string script = R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$FAKE_DIR/argv"
echo run >> "$FAKE_DIR/runs"
[ -t 0 ] && echo tty >> "$FAKE_DIR/runs"
if read line; then echo stdin-had-data >> "$FAKE_DIR/runs"; fi
printf '%s' "${AWS_PAGER-unset}" > "$FAKE_DIR/pager"
case "$FAKE_MODE" in
  success) printf 'from-tool\n' ;;
  json) printf '{"password":"json-pw","user":"u"}\n' ;;
  signed-out) echo "[ERROR] You are not currently signed in." >&2; exit 1 ;;
  unreachable) echo "Error: Get https://x: dial tcp: no such host" >&2; exit 2 ;;
  oversized) head -c 65537 /dev/zero | tr '\0' 'a' ;;
  exact) head -c 65536 /dev/zero | tr '\0' 'a' ;;
  binary) printf '\377\376' ;;
  hang) sleep 30 & echo $! > "$FAKE_DIR/child"; sleep 30 ;;
esac
)";
    for (const char* tool : {"op", "vault", "aws"}) {
      std::ofstream(dir_ / tool) << script;
      fs::permissions(dir_ / tool, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", ("relative-dir:" + dir_.string() + ":" + saved_path_).c_str(), 1);
    ::setenv("FAKE_DIR", dir_.c_str(), 1);
    ::setenv("FAKE_MODE", "success", 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string read(const char* name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int runs() const {
    const std::string text = read("runs");
    int n = 0;
    for (std::size_t at = text.find("run"); at != std::string::npos; at = text.find("run", at + 1)) ++n;
    return n;
  }

  static profiles::PostgresConnectionRequest request(std::string source, std::string reference) {
    profiles::PostgresConnectionRequest r;
    r.host = "db";
    r.password = "typed";
    profiles::ConnectionSecurityOptions security;
    security.passwordSource = std::move(source);
    security.passwordReference = std::move(reference);
    r.security = security;
    return r;
  }

  fs::path dir_;
  std::string saved_path_;
};

TEST_F(FakeTools, RunsEachToolWithItsArgumentsAndCachesTheSecret) {
  const std::string reference = "op://Vault/Item/pw " + dir_.filename().string();
  forget_cached_secret(SecretManager::OnePassword, reference);
  auto first = resolve_secret_source(request("1password", "  " + reference + " "));
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->password, "from-tool");
  EXPECT_EQ(first->host, "db");
  EXPECT_EQ(read("argv"), "read\n--no-newline\n" + reference + "\n");
  EXPECT_EQ(read("runs"), "run\n");  // no terminal, nothing on standard input

  auto second = resolve_secret_source(request("1password", reference));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->password, "from-tool");
  EXPECT_EQ(runs(), 1);

  forget_cached_secret(SecretManager::OnePassword, " " + reference);
  ASSERT_TRUE(resolve_secret_source(request("1password", reference)));
  EXPECT_EQ(runs(), 2);
  forget_cached_secret(SecretManager::OnePassword, reference);

  ::setenv("FAKE_MODE", "json", 1);
  const std::string aws_reference = "arn:aws:secretsmanager:us-east-2:1:secret:" + dir_.filename().string() + "#password";
  auto aws = resolve_secret_source(request(" aws-secrets-manager ", aws_reference));
  ASSERT_TRUE(aws) << aws.error().message();
  EXPECT_EQ(aws->password, "json-pw");
  EXPECT_EQ(read("argv"), "secretsmanager\nget-secret-value\n--secret-id\narn:aws:secretsmanager:us-east-2:1:secret:" +
                              dir_.filename().string() + "\n--query\nSecretString\n--output\ntext\n--region\nus-east-2\n");
  EXPECT_EQ(read("pager"), "");
  forget_cached_secret(SecretManager::AwsSecretsManager, aws_reference);
}

TEST_F(FakeTools, NoSourceOrAnUnknownOneStartsNoTool) {
  profiles::PostgresConnectionRequest plain;
  plain.password = "typed";
  auto untouched = resolve_secret_source(plain);
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->password, "typed");
  auto blank = resolve_secret_source(request("  ", "op://x"));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->password, "typed");
  auto unknown = resolve_secret_source(request("1Password", "op://x"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(),
            "Ondrel does not know the secret manager “1Password”. Choose 1Password, Vault or AWS Secrets Manager.");
  auto empty_reference = resolve_secret_source(request("vault", " "));
  ASSERT_FALSE(empty_reference);
  EXPECT_EQ(empty_reference.error().message(), "Enter what to read from the secret manager.");
  EXPECT_EQ(runs(), 0);
}

TEST_F(FakeTools, ToolFailuresBecomeMessagesAndAreNotCached) {
  const std::string tag = dir_.filename().string();
  const std::vector<std::tuple<const char*, const char*, std::string, std::string>> cases = {
      {"signed-out", "1password", "op://v/" + tag,
       "The 1Password CLI (op) is not signed in, or its sign-in has expired. Turn on the CLI integration in the 1Password app, or run op signin, then connect again."},
      {"unreachable", "vault", "kv/" + tag,
       "The Vault CLI (vault) could not reach Vault. Put the server's address before the path (https://vault.example.com:8200/secret/app/db#password): apps opened from the Dock or Start menu don't see VAULT_ADDR from a shell profile."},
      {"oversized", "vault", "kv/" + tag, "The Vault CLI (vault) printed more than a password. Point the reference at one field."},
      {"binary", "vault", "kv/" + tag, "The Vault CLI (vault) returned a value that is not text."},
  };
  for (const auto& [mode, source, reference, message] : cases) {
    ::setenv("FAKE_MODE", mode, 1);
    auto result = resolve_secret_source(request(source, reference));
    ASSERT_FALSE(result) << mode;
    EXPECT_EQ(result.error().code(), ErrorCode::connection_secret_unavailable);
    EXPECT_EQ(result.error().message(), message) << mode;
  }
  ::setenv("FAKE_MODE", "exact", 1);
  auto exact = resolve_secret_source(request("vault", "kv/" + tag));
  ASSERT_TRUE(exact) << exact.error().message();
  EXPECT_EQ(exact->password->size(), 65'536u);
  EXPECT_EQ(runs(), 5);  // the failures above left nothing in the cache
  forget_cached_secret(SecretManager::Vault, "kv/" + tag);
}

TEST_F(FakeTools, AHangingToolIsKilledWithItsProcessGroup) {
  ::setenv("FAKE_MODE", "hang", 1);
  const auto started = std::chrono::steady_clock::now();
  auto result = resolve_secret_source(request("vault", "kv/hang"), SecretToolLimits{std::chrono::milliseconds(700)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "The Vault CLI (vault) did not answer within 0 seconds. Unlock it or finish signing in, then connect again.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  const std::string child = read("child");
  ASSERT_FALSE(child.empty());
  const pid_t pid = std::stoi(child);
  // The tool's own child is gone too (an unreaped zombie counts as gone).
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    gone = !stat.good() || line.empty() || (close != std::string::npos && line.substr(close + 2, 1) == "Z");
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone);
}

TEST_F(FakeTools, MissingToolIsNamedWithItsInstallHint) {
  ::setenv("PATH", "relative:/nonexistent", 1);
  auto result = resolve_secret_source(request("aws-secrets-manager", "missing/" + dir_.filename().string()));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "The AWS CLI (aws) is not installed, or Ondrel cannot find it. Install the AWS CLI and sign in with aws configure or aws sso login.");
  ::setenv("PATH", ("relative-dir:" + dir_.string()).c_str(), 1);
  EXPECT_EQ(find_cli_tool("vault"), (dir_ / "vault").string());
  fs::create_directories(dir_ / "sub" / "op");
  ::setenv("PATH", ((dir_ / "sub").string() + ":" + dir_.string()).c_str(), 1);
  EXPECT_EQ(find_cli_tool("op"), (dir_ / "op").string());  // a folder named like the tool does not count
}

}  // namespace
}  // namespace ondrel::connection_security
