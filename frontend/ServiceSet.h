#pragma once
// The platform services of one run of the program, chosen from the options: the Linux services,
// or the simulated HID bus with --simulate. Both front ends build their Services from this.
#include <memory>

#include "app/Options.h"
#include "app/Services.h"

namespace frontend {

class ServiceSet {
 public:
  explicit ServiceSet(const app::Options& options);
  ~ServiceSet();
  // The services with the front end's own loop and desktop.
  app::Services services(platform::EventLoop& loop, platform::Desktop& desktop);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
