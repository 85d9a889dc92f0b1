#pragma once
#include <memory>
#include <string>

namespace platform {

// One running instance per user session.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // True when another instance of the same session holds the lock; otherwise takes the lock and
  // keeps it until the process ends.
  virtual bool isAlreadyRunning() = 0;
};

}  // namespace platform
