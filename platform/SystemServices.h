#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Start with the desktop session. Failures are silent.
class Autostart {
 public:
  virtual ~Autostart() = default;
  // add: registers `command` (the executable's full path) under `name`; otherwise removes `name`.
  virtual void setAutostart(const std::string& name, bool add, const std::string& command) = 0;
};

// The forced reboot of the machine.
class Reboot {
 public:
  virtual ~Reboot() = default;
  // True when the system accepted the request.
  virtual bool reboot() = 0;
  // Asks for the reboot without waiting for the answer: `answered` runs on the UI thread with it
  // (true: accepted) once the system has answered, or has not answered in time. By default the
  // request is answered at once, by reboot().
  virtual void requestReboot(std::function<void(bool accepted)> answered) { answered(reboot()); }
};

// The forced power-off of the machine (an adapter that overheats is not helped by a reboot).
class PowerOff {
 public:
  virtual ~PowerOff() = default;
  // True when the system accepted the request.
  virtual bool powerOff() = 0;
  // As Reboot::requestReboot: `answered` runs on the UI thread once the system has answered.
  virtual void requestPowerOff(std::function<void(bool accepted)> answered) { answered(powerOff()); }
};

// Facts about the running program.
class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;
  // The full path of the program the user starts, which the autostart entry names: the running
  // executable, or the program that handed over to it (on Linux `korvel`, also while its
  // headless front end `korvel-headless` runs).
  virtual std::string executablePath() const = 0;
  // Paths that earlier versions wrongly registered to start with the session (the headless front
  // end beside the program): their autostart entries are removed at each start and each change of
  // the autostart setting.
  virtual std::vector<std::string> strayAutostartPaths() const { return {}; }
  // The folder that holds the settings file, created when missing ("" when unknown).
  virtual std::string settingsDir() const = 0;
};

}  // namespace platform
