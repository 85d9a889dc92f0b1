#include "platform/fake/FakeServices.h"

#include <cstdio>

#include "ui/Form.h"

namespace platform::fake {

std::string FakeClock::shortDate(const LocalDateTime& t) const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
  return buf;
}

BoxAnswer FakeDesktop::messageBox(const MessageBoxRequest& request) {
  boxes.push_back(request);
  spin();
  if (onMessageBox) return onMessageBox(request);
  return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
}

void FakeDesktop::showError(const std::string& text) {
  errors.push_back(text);
  spin();
  if (onError) onError(text);
}

std::optional<std::string> FakeDesktop::saveFileDialog(const SaveDialogRequest& request) {
  saveDialogs.push_back(request);
  spin();
  if (onSaveDialog) return onSaveDialog(request);
  return std::nullopt;
}

bool FakeDesktop::setClipboardText(const std::string& text) {
  if (!clipboardWorks) return false;
  clipboard = text;
  return true;
}

void FakeDesktop::showModal(ui::Form& dialog) {
  modalDialogs.push_back(dialog.name());
  dialog.show();
  spin();
  if (onShowModal) onShowModal(dialog);
  dialog.hide();
}

std::optional<std::vector<DeviceInfo>> FakeDeviceClasses::presentDevices(const std::string& classId) {
  auto it = devices.find(classId);
  if (it == devices.end()) return std::nullopt;
  return it->second;
}

namespace {
class FakeEchoRequest : public EchoRequest {
 public:
  FakeEchoRequest(EchoResult result, std::function<void(int)> onPoll, const EventLoop* loop, int64_t readyAt)
      : result_(std::move(result)), onPoll_(std::move(onPoll)), loop_(loop), readyAt_(readyAt) {}
  bool poll(int waitMs) override {
    if (onPoll_) onPoll_(waitMs);
    return !loop_ || loop_->nowMs() >= readyAt_;
  }
  EchoResult result() const override { return result_; }

 private:
  EchoResult result_;
  std::function<void(int)> onPoll_;
  const EventLoop* loop_;
  int64_t readyAt_;
};
}  // namespace

std::unique_ptr<EchoRequest> FakeEchoClient::send(const std::string& host, int timeoutMs) {
  hosts.push_back(host);
  EchoResult r{EchoStatus::Timeout, static_cast<uint32_t>(timeoutMs), {}};
  if (!results.empty()) {
    r = results.front();
    results.pop_front();
  }
  int64_t readyAt = 0;
  if (loop && r.status != EchoStatus::Error)
    readyAt = loop->nowMs() + (r.status == EchoStatus::Timeout ? timeoutMs : static_cast<int64_t>(r.roundTripMs));
  return std::make_unique<FakeEchoRequest>(r, onPoll, loop, readyAt);
}

void FakeAutostart::setAutostart(const std::string& name, bool add, const std::string& command) {
  ++calls;
  if (add)
    entries[name] = command;
  else
    entries.erase(name);
}

}  // namespace platform::fake
