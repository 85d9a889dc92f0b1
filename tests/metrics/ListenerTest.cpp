// The listener on loopback: where it listens by default, a port that is taken, requests that are
// malformed or huge, and the program going on whatever the listener meets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "metrics/FleetView.h"
#include "metrics/Listener.h"
#include "platform/Diagnostics.h"
#include "support/BuiltModule.h"
#include "support/ProgramRig.h"
#include "support/Loopback.h"
#include "support/TextFormat.h"

namespace metrics_test {
namespace {

// The local addresses (hex, as the kernel lists them) of the TCP sockets listening on `port`.
std::vector<std::string> listeningAddresses(int port) {
  std::vector<std::string> found;
  std::ifstream tcp("/proc/self/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the header
  char hexPort[8];
  // The kernel's table gives the port as four upper-case hex digits, so 9100 is looked for as
  // "238C".
  std::snprintf(hexPort, sizeof hexPort, "%04X", port);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    // State 0A is a listening socket. The local field reads like "0100007F:238C": the last four
    // characters are the port, and cutting five removes the colon too. The size check comes first,
    // so that neither subtraction can go below zero.
    if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == hexPort)
      found.push_back(local.substr(0, local.size() - 5));
  }
  return found;
}

// The bind address is checked twice, in the kernel's socket table and by connecting to it.
TEST(MetricsListener, ABarePortListensOnLoopbackOnly) {
  std::string error;
  const std::optional<app::ListenAddress> address = app::parseListenAddress("0", error);
  ASSERT_TRUE(address) << error;
  metrics::SharedSnapshot shared;
  const auto listener = metrics::Listener::start(builtModule(), *address, shared, error);
  ASSERT_NE(listener, nullptr) << error;
  EXPECT_EQ(listeningAddresses(listener->port()), std::vector<std::string>{"0100007F"});  // 127.0.0.1
  EXPECT_TRUE(accepts("127.0.0.1", listener->port()));
  EXPECT_FALSE(accepts("127.0.0.2", listener->port()));
  EXPECT_FALSE(scrape(listener->port()).empty());
  // The text format's version, as Prometheus asks for it.
  const std::string answer = exchange("127.0.0.1", listener->port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 200);
  // The line breaks on both sides make this match the whole header line, with nothing after the
  // charset.
  EXPECT_NE(answer.find("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"), std::string::npos)
      << answer.substr(0, 200);
}

TEST(MetricsListener, APortInUseIsRefusedWithTheReason) {
  // Holds its port for the whole test, so the start below must collide with it.
  const BusyPort busy;
  metrics::SharedSnapshot shared;
  std::string error;
  // A failed start gives a null pointer and puts the reason, with the address, into error.
  const auto listener = metrics::Listener::start(builtModule(), {"127.0.0.1", busy.port(), false}, shared, error);
  EXPECT_EQ(listener, nullptr);
  EXPECT_NE(error.find("127.0.0.1:" + std::to_string(busy.port())), std::string::npos) << error;
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

// All requests go to the same listener one after another, and a normal scrape follows each, so a
// request that left it stuck or broken shows up in its own row.
TEST(MetricsListener, MalformedAndHugeRequestsAreAnsweredAndScrapesGoOn) {
  metrics::SharedSnapshot shared;
  // A value other than the default, so that each scrape proves it still reads this snapshot.
  shared.update([](metrics::Snapshot& s) { s.heartbeats = 41; });
  std::string error;
  // A short request timeout, so that the unfinished request is answered quickly.
  const auto listener = metrics::Listener::start(builtModule(), {"127.0.0.1", 0, false}, shared, error, 300);
  ASSERT_NE(listener, nullptr) << error;
  // One header of 1 MiB; the next request puts its 100000 characters into the request line
  // instead, as the two are separate parts of a request.
  const std::string hugeHeader = "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Fill: " + std::string(1 << 20, 'a') + "\r\n\r\n";
  const std::string hugeLine = "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\n\r\n";
  // The binary entry gives its length, 4 bytes and two line ends making 8, because its first byte
  // is a zero and would otherwise end the string at once.
  const std::pair<std::string, std::string> kRequests[] = {
      {"garbage\r\n\r\n", "400"},
      {std::string("\x00\x01\x02\xff\r\n\r\n", 8), "400"},
      {"GET /metrics HTTP/9.9\r\n\r\n", "505"},
      {hugeHeader, "400"},
      {hugeLine, "400"},
      {"GET /metrics HTTP/1.1\r\n", "400"},  // never finished: answered when the timeout has passed
      {"GET /elsewhere HTTP/1.0\r\n\r\n", "404"},
      {"POST /metrics HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\nabc", "404"},
  };
  for (const auto& [request, status] : kRequests) {
    SCOPED_TRACE(request.substr(0, 40));
    const std::string answer = exchange("127.0.0.1", listener->port(), request);
    // In "HTTP/1.1 400" the status starts after nine characters and is three long.
    EXPECT_EQ(answer.substr(0, 13).substr(9, 3), status) << answer.substr(0, 60);
    const Exposition e = parseExposition(scrape(listener->port()));
    EXPECT_TRUE(e.errors.empty());
    EXPECT_EQ(e.value("korvel_heartbeats_total"), 41);
  }
}

// The counterpart of the refused start above, seen from the program: the reason becomes one
// warning, and the start goes through.
TEST(MetricsInTheProgram, APortInUseIsReportedAndTheProgramGoesOnWithoutMetrics) {
  const BusyPort busy;
  Warnings warnings;
  ProgramRig p;
  app::Options options;
  options.metrics = std::to_string(busy.port());
  p.start(options);
  // 0 stands for no listener, as the busy port itself was asked for.
  EXPECT_EQ(p.fleet->port(), 0);
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("cannot listen on 127.0.0.1:" + std::to_string(busy.port())), std::string::npos)
      << warnings.lines[0];
  EXPECT_NE(warnings.lines[0].find("going on without metrics"), std::string::npos);
  // The info line with the metrics address belongs to a listener that runs, so none may appear
  // here.
  EXPECT_TRUE(p.info.empty());
  EXPECT_TRUE(p.feeding());
}

// The rows pair a settings file with an option. An empty value and a missing section both mean off
// without a warning, while a value that cannot be parsed means off with one.
TEST(MetricsInTheProgram, TheSettingsFileSectionSaysWhereWhenNoOptionDoes) {
  struct Case {
    const char* file;
    const char* option;  // null: none given
    bool listens;
    bool warned;
  };
  const Case kCases[] = {
      {"[KV_Metrics]\r\nCheckboxVal=0\r\n", nullptr, true, false},
      {"[kv_metrics]\r\ncheckboxval=127.0.0.1:0\r\n", nullptr, true, false},  // names in any case, as Windows reads them
      {"[KV_Metrics]\r\nCheckboxVal=\r\n", nullptr, false, false},             // empty: off
      {"[KV_hide]\r\nCheckboxVal=1\r\n", nullptr, false, false},               // no section: off
      {"[KV_Metrics]\r\nCheckboxVal=somewhere:port\r\n", nullptr, false, true},
      {"[KV_Metrics]\r\nCheckboxVal=somewhere:port\r\n", "0", true, false},   // the option wins
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + (c.option ? std::string(" with --metrics ") + c.option : ""));
    Warnings warnings;
    ProgramRig p;
    // Written before start(), which is when the section is read.
    p.writeSettings(c.file);
    app::Options options;
    // Left unset for a null, so that the settings file decides; in the last row the option is set
    // and the bad value in the file must not even raise a warning.
    if (c.option) options.metrics = c.option;
    p.start(options);
    EXPECT_EQ(p.fleet->port() != 0, c.listens);
    EXPECT_EQ(!warnings.lines.empty(), c.warned) << (warnings.lines.empty() ? "" : warnings.lines[0]);
    if (c.listens) {
      ASSERT_EQ(p.info.size(), 1u);
      // The address shows the port that was really opened, not the 0 that was asked for.
      EXPECT_EQ(p.info[0], "metrics at http://127.0.0.1:" + std::to_string(p.fleet->port()) + "/metrics");
      const Exposition e = parseExposition(scrape(p.fleet->port()));
      EXPECT_EQ(e.value("korvel_device_linked"), 1);
    }
    // Checked in each row, so a refused address does not stop the program from feeding the
    // watchdog either.
    EXPECT_TRUE(p.feeding());
  }
}

}  // namespace
}  // namespace metrics_test
