#pragma once
#include <functional>
#include <string>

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

// Facts about the running program.
class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;
  // The running executable's full path.
  virtual std::string executablePath() const = 0;
  // The folder that holds the settings file, created when missing ("" when unknown).
  virtual std::string settingsDir() const = 0;
};

}  // namespace platform
