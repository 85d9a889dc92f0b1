// What --metrics and the settings file accept as a listen address.
#include <gtest/gtest.h>

#include "app/ListenAddress.h"

namespace metrics_test {
namespace {

// An accepted text is checked by the form it is printed back in, a refused one by its error
// message.
TEST(ListenAddress, ABarePortIsLoopbackAndAddressesAreNumeric) {
  const std::pair<const char*, const char*> kGood[] = {
      {"9100", "127.0.0.1:9100"},       {"0", "127.0.0.1:0"},          {"00080", "127.0.0.1:80"},
      {"0.0.0.0:9100", "0.0.0.0:9100"}, {"10.1.2.3:1", "10.1.2.3:1"},  {"localhost:9100", "127.0.0.1:9100"},
      {"[::1]:9100", "[::1]:9100"},     {"[::]:65535", "[::]:65535"},
  };
  for (const auto& [text, listen] : kGood) {
    std::string error;
    const std::optional<app::ListenAddress> a = app::parseListenAddress(text, error);
    ASSERT_TRUE(a) << text << ": " << error;
    EXPECT_EQ(a->text(), listen);
  }
  // 65535 is accepted above and 65536 refused here, the two sides of the port limit. The last
  // entry has a port too large for 32 bits, which must be refused and not wrap around to a valid
  // one.
  const char* kBad[] = {"",          ":",           "9100:",          ":9100",         "abc",
                        "65536",     "-1",          "+80",            " 80",           "80 ",
                        "1.2.3:80",  "1.2.3.4.5:80", "256.1.1.1:80",  "1..2.3:80",     "server:80",
                        "::1:9100",  "[::1]9100",   "[::1]:",         "[zz]:80",       "[]:80",
                        "[::1:80",   "127.0.0.1:9100x", "127.0.0.1:99999999999"};
  for (const char* text : kBad) {
    std::string error;
    EXPECT_FALSE(app::parseListenAddress(text, error)) << text;
    // The message must quote the refused text, even an empty one as "".
    EXPECT_NE(error.find(std::string(1, '"') + text + '"'), std::string::npos) << text << ": " << error;
  }
}

}  // namespace
}  // namespace metrics_test
