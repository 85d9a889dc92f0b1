#pragma once
// Start with the desktop session: an XDG autostart entry, a desktop entry in
// $XDG_CONFIG_HOME/autostart/ that the session runs at login.
#include <string>

#include "platform/SystemServices.h"

namespace platform::linux_ {

class XdgAutostart : public Autostart {
 public:
  // `configHome` overrides the user's configuration folder (tests); empty: configHome().
  explicit XdgAutostart(std::string configHome = {});

  // add: writes the entry of `name` that runs `command`; otherwise removes the entry of `name`.
  // Each name (the executable's path) has an entry of its own, so a program that has moved
  // registers anew and a removal touches the current path's entry only. Failures are silent.
  void setAutostart(const std::string& name, bool add, const std::string& command) override;

  // "korvel-" + the 64-bit FNV-1a hash of `name` in 16 hex digits + ".desktop": a file name of
  // fixed length, whatever the path holds.
  static std::string entryFileName(const std::string& name);
  // The Exec value that runs `path` with no arguments: quoted and escaped, so that the path
  // cannot reach beyond this one value.
  static std::string execValue(const std::string& path);
  // The whole desktop entry for `command`.
  static std::string entryText(const std::string& command);

 private:
  std::string configHome_;
};

}  // namespace platform::linux_
