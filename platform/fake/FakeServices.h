#pragma once
// Test doubles of the platform services. Each records what the core asked of it and answers as
// the test sets it up.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/DeviceClasses.h"
#include "platform/Echo.h"
#include "platform/EventLoop.h"
#include "platform/FileSync.h"
#include "platform/HidBackend.h"
#include "platform/SingleInstance.h"
#include "platform/SystemServices.h"

namespace platform::fake {

class FakeClock : public Clock {
 public:
  LocalDateTime time{2024, 12, 21, 10, 30, 0};
  std::string decimal = ".";
  LocalDateTime now() const override { return time; }
  std::string shortDate(const LocalDateTime& t) const override;  // dd.mm.yyyy
  std::string decimalSeparator() const override { return decimal; }
};

class FakeDesktop : public Desktop {
 public:
  // The loop that a box, an error box and a modal dialog spin while they are open, as the real
  // ones do: what is pending runs as the box opens, before the test's handler is asked.
  EventLoop* loop = nullptr;
  // Answers each box; the test may run events "while the box is open" inside it.
  std::function<BoxAnswer(const MessageBoxRequest&)> onMessageBox;
  // Runs while an error box is open (the test may advance time in it); the box closes after.
  std::function<void(const std::string&)> onError;
  std::function<std::optional<std::string>(const SaveDialogRequest&)> onSaveDialog;
  std::function<void(ui::Form&)> onShowModal;
  bool clipboardWorks = true;

  std::vector<MessageBoxRequest> boxes;
  std::vector<SaveDialogRequest> saveDialogs;
  std::vector<std::string> errors;
  std::vector<std::string> urls;
  std::vector<std::string> modalDialogs;
  std::string clipboard;

  BoxAnswer messageBox(const MessageBoxRequest& request) override;
  void showError(const std::string& text) override;
  std::optional<std::string> saveFileDialog(const SaveDialogRequest& request) override;
  bool setClipboardText(const std::string& text) override;
  void showModal(ui::Form& dialog) override;
  void openUrl(const std::string& url) override { urls.push_back(url); }

 private:
  void spin() {
    if (loop) loop->processPendingEvents();
  }
};

// A HID bus with no device on it.
class EmptyHidBackend : public HidBackend {
 public:
  std::vector<HidInterfaceInfo> enumerate() override { return {}; }
  HidOpened open(const std::string&) override { return HidOpened::failed(); }
};

class FakeDeviceClasses : public DeviceClasses {
 public:
  std::vector<DeviceClassInfo> classList;
  // Devices by class id; a class missing here cannot be opened.
  std::map<std::string, std::vector<DeviceInfo>> devices;
  std::vector<DeviceClassInfo> classes() override { return classList; }
  std::optional<std::vector<DeviceInfo>> presentDevices(const std::string& classId) override;
};

class FakeEchoClient : public EchoClient {
 public:
  // Results handed out in order; when empty every echo times out.
  std::deque<EchoResult> results;
  std::vector<std::string> hosts;
  // Called while a request is being polled, with the milliseconds asked for.
  std::function<void(int)> onPoll;
  // When set, a request stays pending on this loop's (virtual) time: an answer until its
  // round-trip time has passed, a timeout until the timeout has; an error is known at once.
  // Unset, every result is known at once.
  const EventLoop* loop = nullptr;
  // Clients made for one probe each; their echoes come from the results above.
  int probeClients = 0;
  std::unique_ptr<EchoRequest> send(const std::string& host, int timeoutMs) override;
  std::unique_ptr<EchoClient> forOneProbe() override {
    ++probeClients;
    return EchoClient::forOneProbe();
  }
};

class FakeAutostart : public Autostart {
 public:
  std::map<std::string, std::string> entries;
  int calls = 0;
  void setAutostart(const std::string& name, bool add, const std::string& command) override;
};

class FakeReboot : public Reboot {
 public:
  bool accept = true;
  int requests = 0;
  // When set, requestReboot() keeps each request's answer until answer() gives it.
  bool answerLater = false;
  std::deque<std::function<void(bool)>> unanswered;
  bool reboot() override {
    ++requests;
    return accept;
  }
  void requestReboot(std::function<void(bool accepted)> answered) override {
    if (!answerLater) return Reboot::requestReboot(std::move(answered));
    ++requests;
    unanswered.push_back(std::move(answered));
  }
  // Answers the oldest request still waiting.
  void answer(bool accepted) {
    std::function<void(bool)> answered = std::move(unanswered.front());
    unanswered.pop_front();
    answered(accepted);
  }
};

class FakePowerOff : public PowerOff {
 public:
  bool accept = true;
  int requests = 0;
  bool powerOff() override {
    ++requests;
    return accept;
  }
};

class FakeProcessInfo : public ProcessInfo {
 public:
  std::string exe = "/opt/korvel/korvel";
  std::string dir = "/tmp/korvel-test";
  std::vector<std::string> stray;
  std::string executablePath() const override { return exe; }
  std::vector<std::string> strayAutostartPaths() const override { return stray; }
  std::string settingsDir() const override { return dir; }
};

// Records each sync in order ("file", "folder <dir>"); `onSync` runs at each one. Nothing is
// really synced: a test's files need not outlive a reset. `fail` makes every sync fail.
class FakeFileSync : public FileSync {
 public:
  std::vector<std::string> calls;
  std::function<void(const std::string& call)> onSync;
  bool fail = false;
  bool syncFile(std::FILE* file) override {
    record("file");
    return std::fflush(file) == 0 && !fail;
  }
  bool syncFolder(const std::string& dir) override {
    record("folder " + dir);
    return !fail;
  }

 private:
  void record(const std::string& call) {
    calls.push_back(call);
    if (onSync) onSync(call);
  }
};

class FakeSingleInstance : public SingleInstance {
 public:
  bool running = false;
  bool isAlreadyRunning() override { return running; }
};

class FakeDeviceNotifier : public DeviceNotifier {
 public:
  std::function<void()> callback;
  void start(std::function<void()> onNodesChanged) override { callback = std::move(onNodesChanged); }
  void stop() override { callback = nullptr; }
  void notify() {
    if (callback) callback();
  }
};

}  // namespace platform::fake
