#include "platform/linux/LogindReboot.h"

#include <cstdint>
#include <cstring>
#include <list>
#include <string>

#include "platform/Diagnostics.h"
#include "platform/linux/LoopBus.h"

namespace platform::linux_ {

namespace {

std::string refusal(const sd_bus_error& error, std::chrono::milliseconds timeout, const std::string& noun) {
  const SdBusLibrary& lib = *sdBusLibrary();
  if (lib.sd_bus_error_has_names_sentinel(&error, SD_BUS_ERROR_NO_REPLY, SD_BUS_ERROR_TIMEOUT, nullptr))
    return "logind did not answer the " + noun + " request within " + std::to_string(timeout.count()) + " ms";
  return "logind refused the " + noun + ": " + (error.name ? error.name : "") + ": " +
         (error.message ? error.message : "");
}

std::string failure(const std::string& what, int r) { return what + ": " + std::strerror(-r); }

// Not interactive: the countdown window is the only warning; no authentication prompt may hold
// the reboot back.
int newRebootCall(const SdBusLibrary& lib, sd_bus* bus, sd_bus_message** call, const char* method) {
  int r = lib.sd_bus_message_new_method_call(bus, call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                             "org.freedesktop.login1.Manager", method);
  if (r >= 0) r = lib.sd_bus_message_append(*call, "b", 0);
  return r;
}

uint64_t usec(std::chrono::milliseconds ms) { return static_cast<uint64_t>(ms.count()) * 1000u; }

}  // namespace

// The requests awaiting logind's answer, on the connection they share.
struct LogindReboot::Requests {
  struct Pending {
    Requests* owner = nullptr;
    sd_bus_slot* slot = nullptr;
    std::function<void(bool)> answered;
  };

  FdEventLoop& loop;
  std::chrono::milliseconds timeout;
  LogindEnd end;
  std::list<Pending> pending;
  LoopBus bus;

  Requests(FdEventLoop& l, std::chrono::milliseconds t, LogindEnd e)
      : loop(l), timeout(t), end(e), bus(l, [this] { onBusLost(); }) {}

  ~Requests() {
    for (Pending& p : pending)
      if (p.slot) bus.lib().sd_bus_slot_unref(p.slot);
    pending.clear();
  }

  // Warns, and hands the answer to the loop: the callback never runs inside sd_bus_process.
  void answer(std::function<void(bool)> answered, bool accepted, const std::string& warning) {
    if (!warning.empty()) platform::warn(warning);
    loop.post([answered = std::move(answered), accepted] { answered(accepted); });
  }

  void finish(std::list<Pending>::iterator it, bool accepted, const std::string& warning) {
    std::function<void(bool)> answered = std::move(it->answered);
    if (it->slot) bus.lib().sd_bus_slot_unref(it->slot);
    pending.erase(it);
    // A reboot is asked for once in a long while: the connection is not kept for the next one.
    if (pending.empty()) bus.close();
    answer(std::move(answered), accepted, warning);
  }

  static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* p = static_cast<Pending*>(userdata);
    Requests& r = *p->owner;
    const sd_bus_error* error = r.bus.lib().sd_bus_message_get_error(reply);
    const std::string warning = error ? refusal(*error, r.timeout, r.end.noun) : std::string();
    for (auto it = r.pending.begin(); it != r.pending.end(); ++it)
      if (&*it == p) {
        r.finish(it, !error, warning);
        break;
      }
    return 0;
  }

  void send(std::function<void(bool)> answered) {
    if (const std::string why = bus.open(); !why.empty()) {
      answer(std::move(answered), false, std::string("cannot ask logind for the ") + end.noun + ": no system bus: " + why);
      return;
    }
    const SdBusLibrary& lib = bus.lib();
    Pending& p = pending.emplace_back(Pending{this, nullptr, std::move(answered)});
    sd_bus_message* call = nullptr;
    int r = newRebootCall(lib, bus.get(), &call, end.method);
    if (r >= 0) r = lib.sd_bus_call_async(bus.get(), &p.slot, call, &Requests::onReply, &p, usec(timeout));
    lib.sd_bus_message_unref(call);
    if (r < 0) {
      p.slot = nullptr;
      finish(std::prev(pending.end()), false,
             failure(std::string("cannot send the ") + end.noun + " request to logind", r));
      return;
    }
    bus.serveSoon();
  }

  void onBusLost() {
    // Every call the connection carried goes with it.
    std::list<Pending> lost;
    lost.swap(pending);
    for (Pending& p : lost) {
      if (p.slot) bus.lib().sd_bus_slot_unref(p.slot);
      answer(std::move(p.answered), false,
             std::string("the system bus went away before logind answered the ") + end.noun + " request");
    }
  }
};

LogindReboot::LogindReboot(FdEventLoop& loop, std::chrono::milliseconds answerTimeout, LogindEnd end)
    : requests_(std::make_unique<Requests>(loop, answerTimeout, end)) {}

LogindReboot::~LogindReboot() = default;

bool LogindReboot::reboot() {
  const std::string noun = requests_->end.noun;
  const SdBusLibrary* lib = sdBusLibrary();
  if (!lib) {
    platform::warn("cannot ask logind for the " + noun + ": no system bus: libsystemd.so.0 cannot be loaded");
    return false;
  }
  sd_bus* bus = nullptr;
  if (const int r = lib->sd_bus_open_system(&bus); r < 0) {
    platform::warn(failure("cannot ask logind for the " + noun + ": no system bus", r));
    return false;
  }
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int r = newRebootCall(*lib, bus, &call, requests_->end.method);
  if (r >= 0) r = lib->sd_bus_call(bus, call, usec(requests_->timeout), &error, &reply);
  if (r < 0)
    platform::warn(error.name ? refusal(error, requests_->timeout, noun)
                              : failure("cannot send the " + noun + " request to logind", r));
  lib->sd_bus_error_free(&error);
  lib->sd_bus_message_unref(reply);
  lib->sd_bus_message_unref(call);
  lib->sd_bus_close_unref(bus);
  return r >= 0;
}

void LogindReboot::requestReboot(std::function<void(bool accepted)> answered) { requests_->send(std::move(answered)); }

}  // namespace platform::linux_
