#pragma once
// A network namespace of the test's own, on a thread of its own: whatever the echo client sends
// there cannot leave the machine, and the namespace goes when the thread ends.
#include <functional>
#include <string>

namespace echo_test {

struct OwnNetwork {
  bool ignoreEchoes = false;      // the kernel of the namespace answers no echo request
  bool admitPingSockets = false;  // ping_group_range admits every group: datagram sockets work
  bool withoutRawSockets = false;  // the thread gives up CAP_NET_RAW
  // When set, the thread also gets a mount namespace of its own in which /etc/resolv.conf holds
  // this text: the system's resolver then asks the name servers it names.
  std::string resolvConf = {};
};

// Runs `body` inside a new network namespace with its loopback up, set up as asked. Returns why
// it could not (not root, no namespaces here), or empty once `body` has run.
std::string runInOwnNetwork(const OwnNetwork& setup, const std::function<void()>& body);

}  // namespace echo_test
