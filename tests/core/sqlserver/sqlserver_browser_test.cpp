// Finding a named instance's port through the SQL Server Browser: the datagrams, and the lookup
// against scripted Browsers on loopback addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/sqlserver/sqlserver_browser.hpp"
#include "support/run_async.hpp"
#include "support/tds/fake_browser.hpp"

namespace ondrel::sqlserver {
namespace {

using namespace std::chrono_literals;
using quorvane::test::browser_reply;
using quorvane::test::browser_reply_sized;
using quorvane::test::FakeBrowser;
using Kind = BrowserAnswer::Kind;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(SqlServerBrowser, RequestDatagram) {
  EXPECT_EQ(browser_instance_request("SQLEXPRESS"), bytes_of(std::string("\x04SQLEXPRESS\0", 12)));
}

TEST(SqlServerBrowser, ReplyDatagrams) {
  const std::string express = "ServerName;DB1;InstanceName;sqlexpress;IsClustered;No;Version;15.0.2000.5;tcp;50123;;";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> datagram;
    BrowserAnswer answer;
  };
  const Case cases[] = {
      {"case-insensitive match", browser_reply(express), {Kind::port, 50123}},
      {"second record", browser_reply("ServerName;DB1;InstanceName;OTHER;tcp;1;;" + express), {Kind::port, 50123}},
      {"TCP with plus", browser_reply("InstanceName;SQLEXPRESS;TCP;+1433;;"), {Kind::port, 1433}},
      {"spaces around items", browser_reply(" InstanceName ; SQLEXPRESS ; tcp ; 1500 "), {Kind::port, 1500}},
      {"no tcp item", browser_reply("InstanceName;SQLEXPRESS;np;\\\\DB1\\pipe\\sql\\query;;"), {Kind::instance_without_tcp, 0}},
      {"tcp 0", browser_reply("InstanceName;SQLEXPRESS;tcp;0;;"), {Kind::instance_without_tcp, 0}},
      {"tcp 65536", browser_reply("InstanceName;SQLEXPRESS;tcp;65536;;"), {Kind::instance_without_tcp, 0}},
      {"tcp -1", browser_reply("InstanceName;SQLEXPRESS;tcp;-1;;"), {Kind::instance_without_tcp, 0}},
      {"tcp with a lone plus", browser_reply("InstanceName;SQLEXPRESS;tcp;+;;"), {Kind::instance_without_tcp, 0}},
      {"later pair replaces", browser_reply("InstanceName;SQLEXPRESS;tcp;1;tcp;2;;"), {Kind::port, 2}},
      {"odd last item ignored", browser_reply("InstanceName;SQLEXPRESS;tcp;1500;tcp"), {Kind::port, 1500}},
      {"instance not listed", browser_reply("InstanceName;MSSQLSERVER;tcp;1433;;"), {Kind::instance_not_listed, 0}},
      {"a prefix is no match", browser_reply("InstanceName;SQLEXPRESS2;tcp;1433;;"), {Kind::instance_not_listed, 0}},
      {"size beyond the datagram", browser_reply_sized(500, "InstanceName;SQLEXPRESS;tcp;1501;;"), {Kind::port, 1501}},
      {"size cuts the text", browser_reply_sized(28, "InstanceName;SQLEXPRESS;tcp;1433;;"), {Kind::instance_without_tcp, 0}},
      {"not a reply", bytes_of("\x04SQLEXPRESS"), {Kind::not_browser_reply, 0}},
      {"too short", {0x05, 0x00}, {Kind::not_browser_reply, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_browser_answer(c.datagram, "SQLEXPRESS"), c.answer) << c.name;
}

struct Lookup {
  Expected<std::uint16_t, AppError> port = Unexpected(AppError::of(ErrorCode::connection_unavailable));
};

Lookup look_up(std::vector<std::string> addresses, std::uint16_t browser_port, Deadline deadline) {
  Lookup out;
  ondrel::testing::run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
    std::vector<asio::ip::address> list;
    for (const auto& a : addresses) list.push_back(asio::ip::make_address(a));
    std::string instance = "SQLEXPRESS";
    out.port = co_await resolve_sqlserver_instance(std::move(list), std::move(instance), deadline, browser_port);
  });
  return out;
}

const std::string kNotListed =
    "The SQL Server Browser on this host lists no instance named SQLEXPRESS. Check the instance name, or clear "
    "Instance and enter its TCP port.";
const std::string kNoBrowser =
    "The SQL Server Browser did not answer for instance SQLEXPRESS (UDP port 1434). Start the SQL Server Browser "
    "service and allow UDP 1434 through the firewall, or clear Instance and enter the instance's TCP port.";

TEST(SqlServerBrowserLookup, FirstPortFound) {
  FakeBrowser browser("127.0.0.1");
  browser.answer_with({bytes_of("junk"), browser_reply("InstanceName;sqlexpress;tcp;50123;;")});
  browser.start();
  auto found = look_up({"127.0.0.1"}, browser.port(), Deadline::after(10s));
  ASSERT_TRUE(found.port) << found.port.error().message();
  EXPECT_EQ(*found.port, 50123);
  ASSERT_EQ(browser.requests().size(), 1u);
  EXPECT_EQ(browser.requests()[0], browser_instance_request("SQLEXPRESS"));
}

TEST(SqlServerBrowserLookup, InstanceWithoutTcpEndsAtOnce) {
  FakeBrowser first("127.0.0.1");
  first.answer_with({browser_reply("InstanceName;SQLEXPRESS;tcp;0;;")});
  first.start();
  FakeBrowser second("127.0.0.1");
  second.start();
  auto found = look_up({"127.0.0.1", "127.0.0.2"}, first.port(), Deadline::after(10s));
  ASSERT_FALSE(found.port);
  EXPECT_EQ(found.port.error().code(), ErrorCode::connection_unavailable);
  EXPECT_EQ(found.port.error().message(),
            "Instance SQLEXPRESS does not accept TCP connections. Enable TCP/IP for it in SQL Server Configuration "
            "Manager, then try again.");
}

TEST(SqlServerBrowserLookup, SilentAddressThenOneWithoutTheInstance) {
  // Nothing answers on 127.0.0.2; the Browser on 127.0.0.3 answers without the instance.
  FakeBrowser listing("127.0.0.3");
  listing.answer_with({browser_reply("InstanceName;MSSQLSERVER;tcp;1433;;")});
  listing.start();
  auto found = look_up({"127.0.0.2", "127.0.0.3"}, listing.port(), Deadline::after(20s));
  ASSERT_FALSE(found.port);
  EXPECT_EQ(found.port.error().message(), kNotListed);
}

TEST(SqlServerBrowserLookup, NoBrowserAnswersWithinTheDeadline) {
  FakeBrowser silent("127.0.0.1");
  silent.start();
  auto found = look_up({"127.0.0.1", "127.0.0.2"}, silent.port(), Deadline::after(1200ms));
  ASSERT_FALSE(found.port);
  EXPECT_EQ(found.port.error().message(), kNoBrowser);
  EXPECT_EQ(silent.requests().size(), 2u) << "asked again after the first second";
}

TEST(SqlServerBrowserLookup, AnswersFromAnotherAddressAreIgnored) {
  // The Browser that was asked stays silent while another host answers with a port of its own.
  FakeBrowser asked("127.0.0.1");
  asked.answer_with({browser_reply("InstanceName;SQLEXPRESS;tcp;4444;;")});
  asked.answer_from("127.0.0.9");
  asked.start();
  auto found = look_up({"127.0.0.1"}, asked.port(), Deadline::after(1200ms));
  ASSERT_FALSE(found.port) << "took port " << *found.port << " from a host that was not asked";
  EXPECT_EQ(found.port.error().message(), kNoBrowser);
  EXPECT_FALSE(asked.requests().empty());
}

}  // namespace
}  // namespace ondrel::sqlserver
