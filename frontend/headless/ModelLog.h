#pragma once
// Logs what the window would show: it observes the main window's, the device chooser's and the
// countdown window's controls and writes one line for each change a user would notice.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "device/HidChooser.h"
#include "frontend/headless/Log.h"
#include "platform/EventLoop.h"
#include "platform/Lifetime.h"
#include "watch/ToolForm.h"

namespace frontend::headless {

class ModelLog {
 public:
  // Observes from now on; logs the start-up state once (settings applied, first census).
  ModelLog(app::TMainForm& main, device::THID& chooser, watch::TTool& tool, platform::EventLoop& loop, Log& log);
  ~ModelLog();
  ModelLog(const ModelLog&) = delete;
  ModelLog& operator=(const ModelLog&) = delete;

 private:
  // Several controls change in one handler (a discovery pass, a census): their line is written
  // once, after the handler, from the state it left.
  void later(bool& scheduled, void (ModelLog::*write)());
  void logStartState();
  void checkLink();
  void logCensus();
  void onStatistics();
  void onProbeLines();
  void onDeviceCountdown();
  void onToolForm();
  void logCountdownStart();
  void onToolBar();
  std::string rebootTime() const;
  std::vector<ui::Control*> observed() const;

  app::TMainForm& m_;
  device::THID& hid_;
  watch::TTool& tool_;
  platform::EventLoop& loop_;
  Log& log_;
  platform::Lifetime lifetime_;  // lets posted writes see a destroyed log

  bool linkScheduled_ = false;
  bool censusScheduled_ = false;
  bool countdownScheduled_ = false;
  struct LinkView {
    bool linked = false;
    int active = -1;  // index of ActiveDevice in the chooser list
    int count = 0;
    std::string status;
    bool operator==(const LinkView&) const = default;
  };
  std::optional<LinkView> lastLink_;
  int statisticsLines_ = 0;
  int probeLines_ = 0;
  int deviceCountdown_ = -1;
  bool toolVisible_ = false;
  int barPosition_ = 0;
  bool rebootRequested_ = false;
};

// The probe host given on the command line: added to the host list when it is not there yet
// (letter case ignored) and selected by code, as if the user had picked it.
void selectProbeHost(app::TMainForm& main, const std::string& host, Log& log);

}  // namespace frontend::headless
