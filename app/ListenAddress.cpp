/*
 * Turns the user's text into a host, a port and an IPv6 flag, and back into text.
 * parseListenAddress splits the text, checks the port first and then the host, and sets the error
 * wherever it gives up. No name is looked up: "localhost" is the one word accepted, and it becomes
 * 127.0.0.1.
 */
#include "app/ListenAddress.h"

#include <cctype>
#include <string_view>

namespace app {

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  // The cast matters because isdigit is undefined for negative char values, which non-ASCII bytes
  // can be.
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A decimal number up to `max`, without sign or blanks; leading zeros are allowed.
std::optional<int> number(std::string_view s, int max) {
  // Five digits at most keep the sum far from int overflow; 00080 passes as 80, while 000080 is
  // refused.
  if (!allDigits(s) || s.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  if (value > max) return std::nullopt;
  return value;
}

bool isIpv4(std::string_view s) {
  int parts = 0;
  for (;;) {
    const size_t dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    // An empty part fails in number, so "1.2.3." and "1..2.3" are refused.
    if (part.size() > 3 || !number(part, 255)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Hex groups and colons (an embedded IPv4 tail too); the listener checks the rest when it binds.
bool looksLikeIpv6(std::string_view s) {
  if (s.size() < 2 || s.size() > 45 || s.find(':') == std::string_view::npos) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  return true;
}

}  // namespace

std::string ListenAddress::text() const {
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ListenAddress> parseListenAddress(const std::string& text, std::string& error) {
  ListenAddress address;
  std::string_view host;
  // With no colon the whole text is taken as the port.
  std::string_view port = text;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "\"" + text + "\" is no [ADDRESS]:PORT";
      return std::nullopt;
    }
    // For "[::1]:80" the bracket closes at 4, leaving "::1" and "80".
    host = std::string_view(text).substr(1, close - 1);
    port = std::string_view(text).substr(close + 2);
    address.ipv6 = true;
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    // Unbracketed "::1:80" splits into "::1" and 80, then fails the IPv4 check.
    host = std::string_view(text).substr(0, colon);
    port = std::string_view(text).substr(colon + 1);
  }
  const std::optional<int> portNumber = number(port, 65535);
  if (!portNumber) {
    error = "\"" + text + "\" has no port number from 0 to 65535";
    return std::nullopt;
  }
  address.port = *portNumber;
  // Only a bare port gets the loopback default; ":80" also has an empty host but is refused below.
  if (host.empty() && !address.ipv6 && text.find(':') == std::string::npos) {
    address.host = "127.0.0.1";
  } else if (host == "localhost" && !address.ipv6) {
    address.host = "127.0.0.1";
  } else if (address.ipv6 ? looksLikeIpv6(host) : isIpv4(host)) {
    address.host = std::string(host);
  } else {
    error = "\"" + text + "\" names no numeric address (such as 127.0.0.1, 0.0.0.0 or [::1])";
    return std::nullopt;
  }
  return address;
}

}  // namespace app
