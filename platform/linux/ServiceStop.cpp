/*
 * Decides whether the program's own unit is being stopped on purpose while the machine stays up,
 * by asking systemd and logind over D-Bus. A query sends its calls together and counts the replies
 * still due; the unit's state takes a second call, sent from the reply that names the unit. The
 * last reply, a lost bus or the time limit leads to one decision, which closes the buses and hands
 * the gathered answers to the judging rule. Answers that never came stay empty and count against
 * an explicit stop.
 */
#include "platform/linux/ServiceStop.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/linux/BusNames.h"
#include "platform/linux/LoopBus.h"

namespace platform::linux_ {

namespace {

using namespace bus;

// A variable set to an empty string counts as not set.
bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

// The checks run in order and the first that fails gives the reason. Only one combination yields
// true: "deactivating", a manager state other than "stopping", and preparing false. With
// "deactivating", "running" and no logind answer the verdict is still false.
ServiceStopVerdict judgeServiceStop(const std::optional<std::string>& unitState,
                                    const std::optional<std::string>& systemState, std::optional<bool> preparing,
                                    bool userManager) {
  const std::string manager = userManager ? "the user's service manager" : "systemd";
  if (!unitState) return {false, manager + " did not say what becomes of the program's unit"};
  if (*unitState != "deactivating") return {false, "the program's unit is " + *unitState + ": not stopped by " + manager};
  if (!systemState) return {false, manager + " did not say its own state"};
  if (*systemState == "stopping")
    return {false, userManager ? "the user's service manager is going down (the end of the user's session)"
                               : "the system is going down"};
  if (!preparing) return {false, "logind did not say whether the machine shuts down"};
  if (*preparing) return {false, "logind prepares the shutdown"};
  return {true, manager + " stops the program's unit while the machine runs"};
}

bool runningAsUnit() { return isSet("INVOCATION_ID"); }

struct ServiceStopQuery::State {
  FdEventLoop& loop;
  // Declared before the buses because members are initialised in this order and the constructor
  // picks the manager's bus from it.
  const bool userManager = isSet("MANAGERPID");
  LoopBus manager;
  LoopBus system;  // logind's, when the manager is the user's
  sd_bus_slot* unitCall = nullptr;
  sd_bus_slot* stateCall = nullptr;
  sd_bus_slot* systemStateCall = nullptr;
  sd_bus_slot* logindCall = nullptr;
  std::optional<std::string> unitState, systemState;
  std::optional<bool> preparing;
  // Calls sent whose replies have not been handled yet.
  int awaited = 0;
  bool asked = false;
  bool decided = false;
  std::unique_ptr<Timer> bound;
  std::function<void(const ServiceStopVerdict&)> done;
  // Posted tasks hold this weakly, so one that runs after the State is gone finds nothing to call.
  std::shared_ptr<State*> self = std::make_shared<State*>(this);

  explicit State(FdEventLoop& l)
      : loop(l),
        manager(l, [this] { lost(); }, userManager ? LoopBus::Which::User : LoopBus::Which::System),
        system(l, [this] { lost(); }) {}

  ~State() {
    *self = nullptr;
    dropSlots();
  }

  LoopBus& logindBus() { return userManager ? system : manager; }

  // Releasing a slot cancels its reply callback, which carries a pointer to this State. The
  // library's functions are the same for both buses, so the first one ever opened serves to
  // release all four slots; a null slot is left null.
  void dropSlots() {
    for (LoopBus* bus : {&manager, &system})
      if (bus->everOpened()) {
        const SdBusLibrary& lib = bus->lib();
        for (sd_bus_slot** slot : {&unitCall, &stateCall, &systemStateCall, &logindCall}) *slot = lib.sd_bus_slot_unref(*slot);
        break;
      }
  }

  void lost() {
    // A bus that went away answers nothing more: what it did not say stays unknown.
    decideSoon();
  }

  bool call(LoopBus& bus, sd_bus_slot** slot, const char* destination, const char* path, const char* interface,
            const char* member, sd_bus_message_handler_t handler, const char* types, const char* a, const char* b) {
    // An empty string from open() means success.
    if (!bus.isOpen() && !bus.open().empty()) return false;
    if (bus.lib().sd_bus_call_method_async(bus.get(), slot, destination, path, interface, member, handler, this, types,
                                           a, b) < 0)
      return false;
    ++awaited;
    bus.serveSoon();
    return true;
  }

  bool getProperty(LoopBus& bus, sd_bus_slot** slot, const char* destination, const char* path, const char* interface,
                   const char* name, sd_bus_message_handler_t handler) {
    return call(bus, slot, destination, path, kProperties, "Get", handler, "ss", interface, name);
  }

  void start() {
    bound = loop.createTimer(kBoundMs, [this] { decide(); });
    if (manager.isOpen() || manager.open().empty()) {
      // Sent directly because the pid is an unsigned integer ("u"), while call() passes only
      // strings.
      if (manager.lib().sd_bus_call_method_async(manager.get(), &unitCall, kSystemd, kSystemdPath, kSystemdManager,
                                                 "GetUnitByPID", &State::onUnit, this, "u",
                                                 static_cast<uint32_t>(getpid())) >= 0) {
        ++awaited;
        manager.serveSoon();
      }
      getProperty(manager, &systemStateCall, kSystemd, kSystemdPath, kSystemdManager, "SystemState", &State::onString<&State::systemState, &State::systemStateCall>);
    }
    getProperty(logindBus(), &logindCall, kLogind, kLogindPath, kLogindManager, "PreparingForShutdown",
                &State::onPreparing);
    // Nothing could be sent, so no reply will trigger the decision; posting it keeps the callback
    // from running inside ask().
    if (awaited == 0) decideSoon();
  }

  static const char* stringOf(const SdBusLibrary& lib, sd_bus_message* m) {
    const char* text = nullptr;
    if (lib.sd_bus_message_get_error(m) || lib.sd_bus_message_read(m, "v", "s", &text) < 0) return nullptr;
    return text;
  }

  void answered() {
    if (--awaited <= 0) decideSoon();
  }

  static int onUnit(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& s = *static_cast<State*>(self);
    const SdBusLibrary& lib = s.manager.lib();
    s.unitCall = lib.sd_bus_slot_unref(s.unitCall);
    const char* path = nullptr;
    // The follow-up call is counted before this reply is counted off: with three awaited it goes
    // to four, then back to three, so the count cannot reach zero in between.
    if (!lib.sd_bus_message_get_error(m) && lib.sd_bus_message_read(m, "o", &path) >= 0 && path)
      s.getProperty(s.manager, &s.stateCall, kSystemd, path, kSystemdUnit, "ActiveState", &State::onString<&State::unitState, &State::stateCall>);
    s.answered();
    return 0;
  }

  // The reply to a Get of a string property, kept in `field`; the call's slot goes.
  template <std::optional<std::string> State::*field, sd_bus_slot* State::*slot>
  static int onString(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& s = *static_cast<State*>(self);
    s.*slot = s.manager.lib().sd_bus_slot_unref(s.*slot);
    // The text belongs to the message, so it is copied into the field here.
    if (const char* text = stringOf(s.manager.lib(), m)) s.*field = text;
    s.answered();
    return 0;
  }

  static int onPreparing(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& s = *static_cast<State*>(self);
    const SdBusLibrary& lib = s.logindBus().lib();
    s.logindCall = lib.sd_bus_slot_unref(s.logindCall);
    // sd-bus stores a D-Bus boolean in an int, not a bool.
    int value = 0;
    if (lib.sd_bus_message_get_error(m))
      s.preparing = false;  // no logind on the bus: no shutdown through it
    else if (lib.sd_bus_message_read(m, "v", "b", &value) >= 0)
      s.preparing = value != 0;
    s.answered();
    return 0;
  }

  // Not from inside a bus callback: the verdict may end the program, and the buses close after.
  void decideSoon() {
    loop.post([weak = std::weak_ptr<State*>(self)] {
      if (const auto s = weak.lock(); s && *s) (*s)->decide();
    });
  }

  void decide() {
    // The last reply, a lost bus and the timer can each lead here; only the first gives a verdict.
    if (decided) return;
    decided = true;
    bound.reset();
    dropSlots();
    manager.close();
    system.close();
    if (done) done(judgeServiceStop(unitState, systemState, preparing, userManager));
  }
};

ServiceStopQuery::ServiceStopQuery(FdEventLoop& loop) : state_(std::make_unique<State>(loop)) {}

ServiceStopQuery::~ServiceStopQuery() = default;

void ServiceStopQuery::ask(std::function<void(const ServiceStopVerdict&)> done) {
  // Never cleared, so a later call is ignored even after the verdict, and its callback is not run.
  if (state_->asked) return;
  state_->asked = true;
  state_->done = std::move(done);
  state_->start();
}

}  // namespace platform::linux_
