// The echo client against this machine's loopback and against network namespaces the tests make
// themselves; nothing is sent anywhere else.
#include "platform/linux/IcmpEchoClient.h"
#include "platform/linux/HostResolver.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "IcmpInjector.h"
#include "OwnNetwork.h"
#include "StubNameServer.h"

namespace echo_test {
namespace {

using platform::EchoResult;
using platform::EchoStatus;
using platform::linux_::IcmpEchoClient;

// Polls as the probe does, in short slices; the bound only guards against a hang.
EchoResult await(platform::EchoRequest& request) {
  for (int i = 0; i < 400 && !request.poll(25); ++i) {
  }
  return request.result();
}

// Why no ICMP socket of this family can be opened here, or empty.
std::string noIcmpSocket(int family) {
  const int protocol = family == AF_INET6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
  for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd >= 0) {
      ::close(fd);
      return {};
    }
  }
  return "neither a datagram nor a raw ICMP socket can be opened here";
}

bool hasIpv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

struct CollectedLog {
  std::vector<std::string> lines;
  IcmpEchoClient::Log sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

TEST(IcmpEchoClient, Ipv4LoopbackAnswers) {
  if (const std::string why = noIcmpSocket(AF_INET); !why.empty()) GTEST_SKIP() << why;
  CollectedLog log;
  IcmpEchoClient client(log.sink());
  for (int i = 0; i < 2; ++i) {
    const auto request = client.send("127.0.0.1", 999);
    const EchoResult r = await(*request);
    EXPECT_EQ(r.status, EchoStatus::EchoReply) << r.error;
    EXPECT_LE(r.roundTripMs, 999u);
  }
  EXPECT_TRUE(log.lines.empty());
}

TEST(IcmpEchoClient, Ipv6LoopbackAnswers) {
  if (!hasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
  if (const std::string why = noIcmpSocket(AF_INET6); !why.empty()) GTEST_SKIP() << why;
  IcmpEchoClient client;
  const auto request = client.send("::1", 999);
  const EchoResult r = await(*request);
  EXPECT_EQ(r.status, EchoStatus::EchoReply) << r.error;
}

TEST(IcmpEchoClient, EchoesInFlightTogetherEachGetTheirOwnReply) {
  if (const std::string why = noIcmpSocket(AF_INET); !why.empty()) GTEST_SKIP() << why;
  IcmpEchoClient client;
  // A probe that starts inside another one has its echo out beside the first one's.
  const auto first = client.send("127.0.0.1", 999);
  const auto second = client.send("127.0.0.2", 999);
  EXPECT_EQ(await(*second).status, EchoStatus::EchoReply) << second->result().error;
  EXPECT_EQ(await(*first).status, EchoStatus::EchoReply) << first->result().error;
}

TEST(IcmpEchoClient, ReservedInvalidNamesFailAtOnceWithoutTheResolver) {
  IcmpEchoClient client;
  for (const char* host : {"host.invalid", "HOST.INVALID.", "invalid", ""}) {
    const auto request = client.send(host, 999);
    ASSERT_TRUE(request->poll(0)) << host;
    EXPECT_EQ(request->result().status, EchoStatus::Error) << host;
    EXPECT_FALSE(request->result().error.empty()) << host;
  }
}

TEST(IcmpEchoClient, NoAnswerWithinTheTimeoutIsATimeout) {
  EchoResult r;
  const std::string why = runInOwnNetwork({.ignoreEchoes = true}, [&] {
    IcmpEchoClient client;
    const auto request = client.send("127.0.0.1", 300);
    r = await(*request);
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(r.status, EchoStatus::Timeout) << r.error;
  EXPECT_EQ(r.roundTripMs, 300u);
}

TEST(IcmpEchoClient, NoRouteIsAFailure) {
  EchoResult r;
  // Only the loopback exists in the namespace: TEST-NET-1 has no route.
  const std::string why = runInOwnNetwork({}, [&] {
    IcmpEchoClient client;
    const auto request = client.send("192.0.2.1", 300);
    r = await(*request);
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(r.status, EchoStatus::Error);
  EXPECT_FALSE(r.error.empty());
}

TEST(IcmpEchoClient, DatagramSocketWithoutRawRights) {
  EchoResult v4, v6;
  const std::string why = runInOwnNetwork({.admitPingSockets = true, .withoutRawSockets = true}, [&] {
    IcmpEchoClient client;
    v4 = await(*client.send("127.0.0.1", 999));
    if (hasIpv6Loopback()) v6 = await(*client.send("::1", 999));
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(v4.status, EchoStatus::EchoReply) << v4.error;
  EXPECT_EQ(v6.status, EchoStatus::EchoReply) << v6.error;
}

TEST(IcmpEchoClient, NoSocketAtAllFailsEveryEchoAndLogsTheReasonOnce) {
  CollectedLog log;
  std::vector<EchoResult> results;
  const std::string why = runInOwnNetwork({.withoutRawSockets = true}, [&] {
    IcmpEchoClient client(log.sink());
    for (int i = 0; i < 3; ++i) results.push_back(await(*client.send("127.0.0.1", 999)));
  });
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(results.size(), 3u);
  for (const EchoResult& r : results) EXPECT_EQ(r.status, EchoStatus::Error);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("ping_group_range"), std::string::npos) << log.lines[0];
}

// The resolver may only answer from files: no name service that reaches outside the namespace
// through a local socket (nscd, systemd-resolved).
std::string resolverLeavesNamespace() {
  std::ifstream nss("/etc/nsswitch.conf");
  std::string line;
  while (std::getline(nss, line)) {
    if (!line.starts_with("hosts:")) continue;
    std::istringstream words(line.substr(6));
    for (std::string w; words >> w;)
      if (w != "files" && w != "dns") return "the hosts line of /etc/nsswitch.conf names " + w;
  }
  if (access("/var/run/nscd/socket", F_OK) == 0) return "nscd runs here";
  return {};
}

TEST(IcmpEchoClient, NamesResolveOffTheCallersThread) {
  if (const std::string why = resolverLeavesNamespace(); !why.empty()) GTEST_SKIP() << why;
  EchoResult known, unknown;
  // In the namespace no name server can be reached, so nothing leaves the machine.
  const std::string why = runInOwnNetwork({}, [&] {
    IcmpEchoClient client;
    known = await(*client.send("localhost", 999));
    unknown = await(*client.send("korvel-no-such-host.test", 999));
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(known.status, EchoStatus::EchoReply) << known.error;
  EXPECT_EQ(unknown.status, EchoStatus::Error);
  EXPECT_FALSE(unknown.error.empty());
}

// The name servers of a namespace: a stub on 127.0.0.53 and nothing else.
OwnNetwork withStubNameServer() {
  return {.resolvConf = "nameserver 127.0.0.53\noptions timeout:30 attempts:1\n"};
}

// A name server that takes longer than two seconds (a dead first server, say) still resolves the
// name: the echo goes out once the answer is there, and one probe asks for the name once.
TEST(IcmpEchoClient, ASlowNameServerStillGivesTheReplyAndAProbeAsksOnce) {
  if (const std::string why = resolverLeavesNamespace(); !why.empty()) GTEST_SKIP() << why;
  std::vector<EchoResult> results;
  std::vector<std::string> queries;
  const std::string why = runInOwnNetwork(withStubNameServer(), [&] {
    StubNameServer server("127.0.0.53", std::chrono::milliseconds(2300));
    ASSERT_EQ(server.error(), "");
    IcmpEchoClient client;
    const std::unique_ptr<platform::EchoClient> probe = client.forOneProbe();
    for (int i = 0; i < 2; ++i) results.push_back(await(*probe->send("slow.korvel.test", 999)));
    queries = server.aQueries();
  });
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(results.size(), 2u);
  for (const EchoResult& r : results) EXPECT_EQ(r.status, EchoStatus::EchoReply) << r.error;
  EXPECT_EQ(queries, std::vector<std::string>{"slow.korvel.test"});
}

// While the name server never answers, each name holds one resolver thread, shared by every echo
// to it; past a few names a further one fails at once instead of starting yet another thread.
TEST(IcmpEchoClient, ResolverThreadsForANameServerThatNeverAnswersAreBounded) {
  if (const std::string why = resolverLeavesNamespace(); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> queries;
  std::vector<bool> failedAtOnce;
  const std::string why = runInOwnNetwork(withStubNameServer(), [&] {
    StubNameServer server("127.0.0.53", std::chrono::milliseconds(-1));
    ASSERT_EQ(server.error(), "");
    IcmpEchoClient client;
    // Each probe gives up on its echo (the program ends, say) while the name is still resolving.
    for (int round = 0; round < 3; ++round)
      for (int name = 0; name < 2 * platform::linux_::HostResolver::kMaxThreads; ++name) {
        const auto request = client.send("dead" + std::to_string(name) + ".korvel.test", 999);
        failedAtOnce.push_back(request->poll(50) && request->result().status == EchoStatus::Error);
      }
    queries = server.aQueries();
  });
  if (!why.empty()) GTEST_SKIP() << why;
  const size_t bound = platform::linux_::HostResolver::kMaxThreads;
  ASSERT_EQ(failedAtOnce.size(), 3 * 2 * bound);
  for (size_t i = 0; i < failedAtOnce.size(); ++i) EXPECT_EQ(failedAtOnce[i], i % (2 * bound) >= bound) << i;
  std::sort(queries.begin(), queries.end());
  queries.erase(std::unique(queries.begin(), queries.end()), queries.end());
  EXPECT_EQ(queries.size(), bound);
}

// Whatever the user types as a host is a name for the resolver and nothing else: no text is run as
// a command, and none crashes the client or leaves it waiting past the resolver's bound.
TEST(IcmpEchoClient, OddHostTextsAreFailuresAndNeverCommands) {
  if (const std::string why = resolverLeavesNamespace(); !why.empty()) GTEST_SKIP() << why;
  char dir[] = "/tmp/korvel-echo-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string marker = std::string(dir) + "/ran";
  const std::vector<std::string> hosts = {
      "$(touch " + marker + ")", "`touch " + marker + "`", "127.0.0.1; touch " + marker, "-c 1 127.0.0.1",
      "%s%s%n%n", "[::1]", "::1%no-such-interface", "сервер.рф", "\xff\xfe\x80", "a\tb\nc", "..",
      std::string(100000, 'a')};
  std::vector<EchoResult> results;
  const std::string why = runInOwnNetwork({}, [&] {
    IcmpEchoClient client;
    for (const std::string& host : hosts) {
      const auto request = client.send(host, 300);
      results.push_back(await(*request));
      EXPECT_TRUE(request->poll(0)) << host.substr(0, 40);
    }
  });
  const bool ran = access(marker.c_str(), F_OK) == 0;
  unlink(marker.c_str());
  rmdir(dir);
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_FALSE(ran);
  ASSERT_EQ(results.size(), hosts.size());
  for (size_t i = 0; i < hosts.size(); ++i) {
    EXPECT_EQ(results[i].status, EchoStatus::Error) << hosts[i].substr(0, 40);
    EXPECT_FALSE(results[i].error.empty()) << hosts[i].substr(0, 40);
  }
}

}  // namespace
}  // namespace echo_test

namespace echo_test {
namespace {

// What the client makes of the answers the injector sends to its one echo, over a raw socket or,
// where ping sockets are admitted, a datagram socket.
struct Answer {
  const char* name;
  void (*play)(IcmpInjector&);
  EchoStatus expected;
};

class AnswersToOneEcho : public ::testing::TestWithParam<std::tuple<Answer, bool>> {};

TEST_P(AnswersToOneEcho, AreMatchedToTheRequest) {
  const auto& [answer, datagram] = GetParam();
  EchoResult r;
  std::string injectorError;
  const std::string why = runInOwnNetwork({.ignoreEchoes = true, .admitPingSockets = datagram}, [&] {
    IcmpInjector injector;
    IcmpEchoClient client;
    const auto request = client.send("127.0.0.1", 999);
    if (!injector.catchRequest()) {
      injectorError = "the request was not seen: " + injector.error();
      return;
    }
    answer.play(injector);
    injectorError = injector.error();
    r = await(*request);
  });
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(injectorError, "");
  EXPECT_EQ(r.status, answer.expected) << r.error;
}

const Answer kAnswers[] = {
    {"Reply", [](IcmpInjector& i) { i.sendReply(); }, EchoStatus::EchoReply},
    {"HostUnreachable", [](IcmpInjector& i) { i.sendError(3, 1); }, EchoStatus::Unreachable},
    {"TtlExceeded", [](IcmpInjector& i) { i.sendError(11, 0); }, EchoStatus::TimeExceeded},
    // Replies that answer another request are passed over; the error after them counts.
    {"StrayRepliesIgnored",
     [](IcmpInjector& i) {
       i.sendReply(1);
       i.sendReply(0, 0xff);
       i.sendError(3, 3);
     },
     EchoStatus::Unreachable},
};

INSTANTIATE_TEST_SUITE_P(Injected, AnswersToOneEcho, ::testing::Combine(::testing::ValuesIn(kAnswers), ::testing::Bool()),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) ? "_Datagram" : "_Raw");
                         });

}  // namespace
}  // namespace echo_test
