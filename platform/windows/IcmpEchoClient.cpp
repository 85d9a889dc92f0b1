#include "platform/windows/IcmpEchoClient.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers:
#include <iphlpapi.h>
#include <icmpapi.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ThreadStack.h"
#include "platform/windows/LateBound.h"
#include "platform/windows/Wide.h"

namespace platform::windows {
namespace {

// The reply of Icmp6SendEcho2 as Windows lays it out (mingw-w64's headers lack it).
#pragma pack(push, 1)
struct Ipv6AddressEx {
  USHORT port;
  ULONG flowInfo;
  USHORT address[8];
  ULONG scopeId;
};
struct Icmpv6EchoReply {
  Ipv6AddressEx address;
  ULONG Status;
  unsigned int RoundTripTime;
};
#pragma pack(pop)

// The echo's functions, looked up at the first request rather than imported: iphlpapi and ws2_32
// bring dnsapi and nsi with them, four libraries (and Winsock's start) that every start of the
// program would load before the watchdog's first link, for a probe the user may never turn on.
struct EchoFunctions {
  decltype(&IcmpCreateFile) icmpCreateFile = nullptr;
  decltype(&Icmp6CreateFile) icmp6CreateFile = nullptr;
  decltype(&IcmpCloseHandle) icmpCloseHandle = nullptr;
  decltype(&IcmpSendEcho2) icmpSendEcho2 = nullptr;
  decltype(&Icmp6SendEcho2) icmp6SendEcho2 = nullptr;
  decltype(&IcmpParseReplies) icmpParseReplies = nullptr;
  decltype(&Icmp6ParseReplies) icmp6ParseReplies = nullptr;
  decltype(&GetAddrInfoW) getAddrInfoW = nullptr;
  decltype(&FreeAddrInfoW) freeAddrInfoW = nullptr;
  bool winsockStarted = false;

  bool canResolve() const { return winsockStarted && getAddrInfoW && freeAddrInfoW; }
  // Per family: a system may lack the IPv6 echo (Wine has no Icmp6ParseReplies).
  bool canEcho(bool v6) const {
    if (!icmpCloseHandle) return false;
    return v6 ? icmp6CreateFile && icmp6SendEcho2 && icmp6ParseReplies
              : icmpCreateFile && icmpSendEcho2 && icmpParseReplies;
  }
};

// Once per run, from whichever thread asks first; Winsock stays started until the program ends.
const EchoFunctions& echoFunctions() {
  static const EchoFunctions functions = [] {
    EchoFunctions f;
    const wchar_t* ip = L"iphlpapi.dll";
    const wchar_t* ws = L"ws2_32.dll";
    f.icmpCreateFile = lateBound<decltype(IcmpCreateFile)>(ip, "IcmpCreateFile");
    f.icmp6CreateFile = lateBound<decltype(Icmp6CreateFile)>(ip, "Icmp6CreateFile");
    f.icmpCloseHandle = lateBound<decltype(IcmpCloseHandle)>(ip, "IcmpCloseHandle");
    f.icmpSendEcho2 = lateBound<decltype(IcmpSendEcho2)>(ip, "IcmpSendEcho2");
    f.icmp6SendEcho2 = lateBound<decltype(Icmp6SendEcho2)>(ip, "Icmp6SendEcho2");
    f.icmpParseReplies = lateBound<decltype(IcmpParseReplies)>(ip, "IcmpParseReplies");
    f.icmp6ParseReplies = lateBound<decltype(Icmp6ParseReplies)>(ip, "Icmp6ParseReplies");
    f.getAddrInfoW = lateBound<decltype(GetAddrInfoW)>(ws, "GetAddrInfoW");
    f.freeAddrInfoW = lateBound<decltype(FreeAddrInfoW)>(ws, "FreeAddrInfoW");
    const auto startup = lateBound<decltype(WSAStartup)>(ws, "WSAStartup");
    WSADATA data;
    f.winsockStarted = startup && startup(MAKEWORD(2, 2), &data) == 0;
    return f;
  }();
  return functions;
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

EchoStatus statusOf(ULONG status) {
  switch (status) {
    case IP_SUCCESS:
      return EchoStatus::EchoReply;
    case IP_REQ_TIMED_OUT:
      return EchoStatus::Timeout;
    case IP_DEST_NET_UNREACHABLE:
    case IP_DEST_HOST_UNREACHABLE:
    case IP_DEST_PROT_UNREACHABLE:
    case IP_DEST_PORT_UNREACHABLE:
      return EchoStatus::Unreachable;
    case IP_TTL_EXPIRED_TRANSIT:
    case IP_TTL_EXPIRED_REASSEM:
      return EchoStatus::TimeExceeded;
    default:
      return EchoStatus::Error;
  }
}

// One request: resolved on its thread, sent from there, and completed through `done`. The reply
// buffer belongs to the request until Windows has signalled it.
struct Request {
  std::mutex lock;
  std::condition_variable resolvedCv;
  bool resolved = false;  // the send is made (or failed) once true
  bool sent = false;
  EchoResult result;
  bool finished = false;
  int timeoutMs = 0;
  int64_t sentAt = 0;
  bool v6 = false;
  HANDLE icmp = INVALID_HANDLE_VALUE;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<unsigned char> reply = std::vector<unsigned char>(sizeof(Icmpv6EchoReply) + 32 + 8 + 64);
  char payload[32] = "Korvel echo payload 0123456789";

  ~Request() {
    if (icmp != INVALID_HANDLE_VALUE) echoFunctions().icmpCloseHandle(icmp);
    CloseHandle(done);
  }

  void fail(const std::string& why) {
    result = {EchoStatus::Error, 0, why};
    finished = true;
  }

  sockaddr_storage address{};
  std::string host;

  // On the resolver's thread: only the name. The echo itself is sent from the thread that polls,
  // for Windows calls off a thread's pending requests when that thread ends.
  void resolve() {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    ADDRINFOW* found = nullptr;
    const EchoFunctions& f = echoFunctions();
    if (!f.canResolve()) {
      std::lock_guard guard(lock);
      fail("no name lookup on this system");
      resolved = true;
      resolvedCv.notify_all();
      return;
    }
    const int error = f.getAddrInfoW(widen(host).c_str(), nullptr, &hints, &found);
    std::lock_guard guard(lock);
    if (error != 0 || !found) {
      fail("cannot resolve " + host);
    } else {
      v6 = found->ai_family == AF_INET6;
      std::memcpy(&address, found->ai_addr, std::min(sizeof address, static_cast<size_t>(found->ai_addrlen)));
    }
    if (found) f.freeAddrInfoW(found);
    resolved = true;
    resolvedCv.notify_all();
  }

  // Under `lock`, on the polling thread, once resolved.
  void sendEcho() {
    const EchoFunctions& f = echoFunctions();
    if (!f.canEcho(v6)) {
      fail(v6 ? "no ICMPv6 echo on this system" : "no ICMP echo on this system");
      return;
    }
    icmp = v6 ? f.icmp6CreateFile() : f.icmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) {
      fail(v6 ? "no ICMPv6 handle" : "no ICMP handle");
      return;
    }
    sentAt = nowMs();
    DWORD answer = 0;
    if (v6) {
      sockaddr_in6 from{};
      from.sin6_family = AF_INET6;
      answer = f.icmp6SendEcho2(icmp, done, nullptr, nullptr, &from, reinterpret_cast<sockaddr_in6*>(&address), payload,
                              sizeof payload, nullptr, reply.data(), static_cast<DWORD>(reply.size()),
                              static_cast<DWORD>(timeoutMs));
    } else {
      const IPAddr to = reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr;
      answer = f.icmpSendEcho2(icmp, done, nullptr, nullptr, to, payload, sizeof payload, nullptr, reply.data(),
                             static_cast<DWORD>(reply.size()), static_cast<DWORD>(timeoutMs));
    }
    const DWORD why = GetLastError();
    if (answer == 0 && why != ERROR_IO_PENDING) {
      if (why == IP_REQ_TIMED_OUT)
        result = {EchoStatus::Timeout, static_cast<uint32_t>(timeoutMs), {}};
      else
        result = {EchoStatus::Error, 0, "echo refused (" + std::to_string(why) + ")"};
      finished = true;
    } else {
      sent = true;
    }
  }

  // Under `lock`, once sent and signalled.
  void readReply() {
    const EchoFunctions& f = echoFunctions();
    if (v6) {
      const DWORD n = f.icmp6ParseReplies(reply.data(), static_cast<DWORD>(reply.size()));
      const auto* r = reinterpret_cast<const Icmpv6EchoReply*>(reply.data());
      result = n ? EchoResult{statusOf(r->Status), r->RoundTripTime, {}}
                 : EchoResult{EchoStatus::Timeout, static_cast<uint32_t>(timeoutMs), {}};
    } else {
      const DWORD n = f.icmpParseReplies(reply.data(), static_cast<DWORD>(reply.size()));
      const auto* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
      result = n ? EchoResult{statusOf(r->Status), r->RoundTripTime, {}}
                 : EchoResult{EchoStatus::Timeout, static_cast<uint32_t>(timeoutMs), {}};
    }
    if (result.status == EchoStatus::Timeout) result.roundTripMs = static_cast<uint32_t>(timeoutMs);
    finished = true;
  }
};

class IcmpRequest : public EchoRequest {
 public:
  IcmpRequest(const std::string& host, int timeoutMs) : request_(std::make_shared<Request>()) {
    request_->timeoutMs = timeoutMs;
    request_->host = host;
    std::thread([request = request_] {
      // As every short-lived thread's: the stack the system wrote before the lookup goes back.
      platform::giveBackUnusedStack();
      request->resolve();
    }).detach();
  }
  ~IcmpRequest() override {
    // Windows may still write the reply: it is waited for, no longer than the request's timeout.
    std::unique_lock guard(request_->lock);
    if (request_->sent && !request_->finished) {
      guard.unlock();
      WaitForSingleObject(request_->done, static_cast<DWORD>(request_->timeoutMs) + 1000);
    }
  }

  bool poll(int waitMs) override {
    Request& r = *request_;
    const int64_t end = nowMs() + waitMs;
    std::unique_lock guard(r.lock);
    if (r.finished) return true;
    if (!r.resolved && !r.resolvedCv.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return r.resolved; }))
      return false;
    if (!r.finished && !r.sent) r.sendEcho();
    if (r.finished) return true;
    guard.unlock();
    const int64_t left = std::max<int64_t>(0, end - nowMs());
    const bool signalled = WaitForSingleObject(r.done, static_cast<DWORD>(left)) == WAIT_OBJECT_0;
    guard.lock();
    if (signalled) {
      r.readReply();
    } else if (nowMs() - r.sentAt > r.timeoutMs + 1000) {
      // The helper never answered: the request has timed out all the same.
      r.result = {EchoStatus::Timeout, static_cast<uint32_t>(r.timeoutMs), {}};
      r.finished = true;
    }
    return r.finished;
  }

  EchoResult result() const override {
    std::lock_guard guard(request_->lock);
    return request_->result;
  }

 private:
  std::shared_ptr<Request> request_;
};

}  // namespace

IcmpEchoClient::IcmpEchoClient() = default;

IcmpEchoClient::~IcmpEchoClient() = default;

std::unique_ptr<EchoRequest> IcmpEchoClient::send(const std::string& host, int timeoutMs) {
  return std::make_unique<IcmpRequest>(host, timeoutMs);
}

}  // namespace platform::windows
