#include "platform/linux/LogindReboot.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Diagnostics.h"
#include "platform/linux/SdBusTimeout.h"

namespace platform::linux_ {

namespace {

// What became of one request: accepted, or what to tell the user instead (nothing when the
// program itself gave up on the answer).
struct Outcome {
  bool accepted = false;
  std::string warning;
};

Outcome refused(const sd_bus_error& error, std::chrono::milliseconds timeout) {
  if (sd_bus_error_has_names(&error, SD_BUS_ERROR_NO_REPLY, SD_BUS_ERROR_TIMEOUT))
    return {false, "logind did not answer the reboot request within " + std::to_string(timeout.count()) + " ms"};
  return {false, std::string("logind refused the reboot: ") + (error.name ? error.name : "") + ": " +
                     (error.message ? error.message : "")};
}

std::string failure(const char* what, int r) { return std::string(what) + ": " + std::strerror(-r); }

// Not interactive: the countdown window is the only warning; no authentication prompt may hold
// the reboot back.
int newRebootCall(sd_bus* bus, sd_bus_message** call) {
  int r = sd_bus_message_new_method_call(bus, call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager", "Reboot");
  if (r >= 0) r = sd_bus_message_append(*call, "b", 0);
  return r;
}

uint64_t usec(std::chrono::milliseconds ms) { return static_cast<uint64_t>(ms.count()) * 1000u; }

// One request, from the sending to the answer, served by its own bus connection; `stopFd`
// becoming readable abandons it.
Outcome askLogind(std::chrono::milliseconds timeout, int stopFd) {
  sd_bus* bus = nullptr;
  if (const int r = sd_bus_open_system(&bus); r < 0)
    return {false, failure("cannot ask logind for the reboot: no system bus", r)};
  Outcome outcome;
  bool done = false;
  sd_bus_message* call = nullptr;
  sd_bus_slot* slot = nullptr;
  struct Answer {
    Outcome& outcome;
    bool& done;
    std::chrono::milliseconds timeout;
  } answer{outcome, done, timeout};
  auto onReply = [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
    auto& a = *static_cast<Answer*>(userdata);
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    a.outcome = error ? refused(*error, a.timeout) : Outcome{true, {}};
    a.done = true;
    return 0;
  };
  int r = newRebootCall(bus, &call);
  if (r >= 0) r = sd_bus_call_async(bus, &slot, call, onReply, &answer, usec(timeout));
  if (r < 0) {
    outcome = {false, failure("cannot send the reboot request to logind", r)};
    done = true;
  }
  while (!done) {
    while ((r = sd_bus_process(bus, nullptr)) > 0 && !done) {
    }
    if (done) break;
    if (r < 0) {
      outcome = {false, failure("the system bus went away before logind answered the reboot request", r)};
      break;
    }
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, sdBusPollTimeoutMs(bus)) < 0 && errno != EINTR) {
      outcome = {false, failure("waiting for logind's answer to the reboot request", -errno)};
      break;
    }
    if (fds[1].revents) {
      outcome = {false, {}};
      break;
    }
  }
  sd_bus_slot_unref(slot);
  sd_bus_message_unref(call);
  sd_bus_flush_close_unref(bus);
  return outcome;
}

}  // namespace

// The threads of the requests in flight, and the pipe that tells them to give up.
struct LogindReboot::Requests {
  int stop[2] = {-1, -1};
  std::mutex m;
  std::vector<std::thread> threads;

  ~Requests() {
    if (stop[1] >= 0) {
      const char byte = 0;
      (void)!write(stop[1], &byte, 1);
    }
    for (std::thread& t : threads) t.join();
    for (int fd : stop)
      if (fd >= 0) close(fd);
  }
};

LogindReboot::LogindReboot(EventLoop& loop, std::chrono::milliseconds answerTimeout)
    : loop_(loop), answerTimeout_(answerTimeout), requests_(std::make_unique<Requests>()) {
  if (pipe2(requests_->stop, O_CLOEXEC | O_NONBLOCK) != 0) requests_->stop[0] = requests_->stop[1] = -1;
}

LogindReboot::~LogindReboot() = default;

bool LogindReboot::reboot() {
  const Outcome outcome = askLogind(answerTimeout_, requests_->stop[0]);
  if (!outcome.warning.empty()) platform::warn(outcome.warning);
  return outcome.accepted;
}

void LogindReboot::requestReboot(std::function<void(bool accepted)> answered) {
  std::lock_guard lock(requests_->m);
  const int stopFd = requests_->stop[0];
  const std::chrono::milliseconds timeout = answerTimeout_;
  EventLoop& loop = loop_;
  requests_->threads.emplace_back([&loop, timeout, stopFd, answered = std::move(answered)]() mutable {
    const Outcome outcome = askLogind(timeout, stopFd);
    if (!outcome.warning.empty()) platform::warn(outcome.warning);
    loop.post([answered = std::move(answered), accepted = outcome.accepted] { answered(accepted); });
  });
}

}  // namespace platform::linux_
