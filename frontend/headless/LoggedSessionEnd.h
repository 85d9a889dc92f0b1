#pragma once
// The session-end watcher with a log line for the announcement that ends the program: what
// announced it and whether the device is told.
#include <functional>

#include "app/MainForm.h"
#include "frontend/headless/Log.h"
#include "platform/SessionEnd.h"

namespace frontend::headless {

class LoggedSessionEnd : public platform::SessionEnd {
 public:
  // `mainForm` gives the running main window (null before it exists).
  LoggedSessionEnd(platform::SessionEnd& inner, Log& log, std::function<app::TMainForm*()> mainForm)
      : inner_(inner), log_(log), mainForm_(std::move(mainForm)) {}

  void start(EndHandler onEnd) override;
  void stop() override { inner_.stop(); }
  void holdShutdownDelay(bool hold) override { inner_.holdShutdownDelay(hold); }

 private:
  platform::SessionEnd& inner_;
  Log& log_;
  std::function<app::TMainForm*()> mainForm_;
  bool ending_ = false;
};

}  // namespace frontend::headless
