#pragma once
// One connection to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the system's) or the user's
// bus ($DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus: where the user's service manager is),
// served by the UI thread's loop: its descriptor watched for what sd-bus asks (input always, output while it has
// some), its next deadline (a method call timing out) as a loop timer, sd_bus_process whenever
// either comes. libsystemd is loaded only when the connection is first opened.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/linux/FdEventLoop.h"
#include "platform/linux/SdBusLibrary.h"

namespace platform::linux_ {

class LoopBus {
 public:
  enum class Which { System, User };

  // `onLost` runs when the connection breaks (the bus daemon went away): the owner drops its slots
  // there (they hold the connection). The connection is closed right after, and open() may try
  // again.
  LoopBus(FdEventLoop& loop, std::function<void()> onLost, Which which = Which::System);
  // Not from inside one of the connection's own callbacks.
  ~LoopBus();
  LoopBus(const LoopBus&) = delete;
  LoopBus& operator=(const LoopBus&) = delete;

  // Connects unless connected already. Does not wait for the bus: messages sent meanwhile leave
  // once it has answered. Empty when connected; otherwise why not, to tell the user.
  std::string open();
  bool isOpen() const { return bus_ != nullptr; }
  sd_bus* get() const { return bus_; }
  // Once open() has found the library (it stays loaded).
  bool everOpened() const { return lib_ != nullptr; }
  const SdBusLibrary& lib() const { return *lib_; }
  // To call after queuing messages, so that they go out (and the watch asks for output).
  void serveSoon();
  // Closes the connection: calls awaited are dropped, their callbacks never run.
  void close();

 private:
  void serve();
  void rearm();

  FdEventLoop& loop_;
  std::function<void()> onLost_;
  Which which_;
  const SdBusLibrary* lib_ = nullptr;
  sd_bus* bus_ = nullptr;
  std::unique_ptr<FdWatch> watch_;
  std::unique_ptr<Timer> deadline_;
  bool serving_ = false;
  bool again_ = false;
  bool closeAfterServing_ = false;
  // Posted work that finds this object gone does nothing.
  Lifetime lifetime_;
};

}  // namespace platform::linux_
