#include "watch/HealthWatch.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Diagnostics.h"
#include "platform/ThreadStack.h"

namespace watch {

// What a reading in flight shares with the watch: the loop to hand its result to, forgotten when
// the watch goes, so a reading that ends after the watch hands nothing to anyone.
struct HealthWatch::Shared {
  std::mutex m;
  platform::EventLoop* loop = nullptr;
  HealthWatch* watch = nullptr;
};

HealthWatch::OffLoop HealthWatch::ownThread() {
  return [](std::function<void()> work) {
    std::thread([work = std::move(work)] {
      // The thread's stack outlives it a while (until the next thread ends), written down by the
      // system before the reading began.
      platform::giveBackUnusedStack();
      work();
    }).detach();
  };
}

std::vector<std::string> powerOffChoiceItems() {
  // The texts say the countdown's real length: choice i ends (i + 1) * 30 - 1 s after it starts.
  std::vector<std::string> items{"Нет действий"};
  for (int i = 1; i <= 9; ++i) items.push_back("выключение через " + std::to_string((i + 1) * 30 - 1) + " с");
  return items;
}

HealthWatch::HealthWatch(platform::EventLoop& loop, std::shared_ptr<platform::GpuReadings> readings,
                         platform::Reboot& reboot, platform::PowerOff& powerOff,
                         const std::vector<std::string>& rebootItems, OffLoop offLoop)
    : loop_(loop),
      source_(std::move(readings)),
      offLoop_(std::move(offLoop)),
      shared_(std::make_shared<Shared>()),
      powerOffEnd_(powerOff) {
  shared_->loop = &loop;
  shared_->watch = this;
  lowLoadChoice_.setItems(rebootItems);
  hotChoice_.setItems(powerOffChoiceItems());
  lowLoadTool_ = std::make_unique<TTool>(loop, reboot, lowLoadChoice_);
  lowLoadTool_->form.setCaption("Низкая загрузка видеоадаптеров");
  hotTool_ = std::make_unique<TTool>(loop, powerOffEnd_, hotChoice_);
  hotTool_->form.setCaption("Перегрев видеоадаптера");
  setSettings(rules_.settings());
  timer_ = loop.createTimer(kReadingIntervalMs, [this] { startReading(); });
}

HealthWatch::~HealthWatch() {
  std::lock_guard lock(shared_->m);
  shared_->loop = nullptr;
  shared_->watch = nullptr;
}

void HealthWatch::setSettings(const HealthSettings& settings) {
  rules_.setSettings(settings);
  // A stored choice outside the list selects nothing: the window then shows "Нет действий" and
  // counts down nothing, as the adapter-loss window does.
  lowLoadChoice_.setItemIndex(settings.lowLoadAction);
  hotChoice_.setItemIndex(settings.hotAction);
}

void HealthWatch::startReading() {
  // Nothing to watch costs nothing; a reading still running is not joined by another.
  const HealthSettings& s = rules_.settings();
  if ((!s.lowLoadOn && !s.hotOn && !observer_ && !afterReading_) || reading_) return;
  reading_ = true;
  auto work = [shared = shared_, source = source_, census = adapterSource_, adapters = adapters_]() mutable {
    if (census) adapters = census();
    std::vector<platform::GpuReading> readings = source->read(adapters);
    std::lock_guard lock(shared->m);
    if (!shared->loop) return;
    shared->loop->post([shared, adapters, readings = std::move(readings)]() mutable {
      HealthWatch* watch = nullptr;
      {
        std::lock_guard inner(shared->m);
        watch = shared->watch;
      }
      if (watch) watch->onReadings(std::move(adapters), std::move(readings));
    });
  };
  try {
    offLoop_(std::move(work));
  } catch (const std::system_error& e) {
    reading_ = false;
    platform::warn(std::string("cannot read the adapters' load: ") + e.what());
  }
}

void HealthWatch::onReadings(std::vector<platform::GpuAdapter> adapters, std::vector<platform::GpuReading> readings) {
  reading_ = false;
  const bool linked = linkState_ && linkState_();
  if (linked && !linked_) {
    for (const HealthRule rule : {HealthRule::LowLoad, HealthRule::Hot})
      if (rules_.counting(rule) && observer_)
        observer_->healthEvent({HealthEvent::Kind::Cancelled, rule, {}, "the watchdog linked again"});
    rules_.restart();
  }
  linked_ = linked;
  adapters_ = adapters;
  readings.resize(adapters.size());
  HealthSample sample{loop_.nowMs(), std::move(adapters), std::move(readings), online_};
  for (const auto& [rule, tool] : {std::pair{HealthRule::LowLoad, lowLoadTool_.get()}, {HealthRule::Hot, hotTool_.get()}})
    rules_.hold(rule, tool->form.visible() || tool->rebootAccepted());
  const std::vector<HealthEvent> events = rules_.onSample(sample);
  readings_ = std::move(sample.readings);
  if (observer_) observer_->healthReadings(sample.adapters, readings_);
  for (const HealthEvent& event : events) {
    if (observer_) observer_->healthEvent(event);
    if (event.kind == HealthEvent::Kind::Acts) act(event.rule);
  }
  if (afterReading_) afterReading_();
}

void HealthWatch::act(HealthRule rule) {
  TTool& tool = rule == HealthRule::LowLoad ? *lowLoadTool_ : *hotTool_;
  // Each action counts its countdown from the start, as a device notice does for the adapter loss.
  tool.WMDeviceChange();
  tool.form.show();
}

}  // namespace watch
