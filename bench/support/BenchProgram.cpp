#include "bench/support/BenchProgram.h"

#include <cstdlib>
#include <filesystem>

#include "frontend/headless/HeadlessDesktop.h"
#include "frontend/qt/QtDesktop.h"
#include "frontend/qtcore/QtEventLoop.h"
#include "platform/linux/EpollEventLoop.h"

namespace bench {
namespace {

void listAdapters(platform::fake::FakeDeviceClasses& classes, int adapters) {
  classes.classList = {{"Клавиатуры", "pci-class-09", false}, {"Видеоадаптеры", "pci-class-03", true}};
  classes.devices["pci-class-09"] = {{"", "Keyboard"}};
  std::vector<platform::DeviceInfo>& display = classes.devices["pci-class-03"];
  for (int i = 0; i < adapters; ++i) display.push_back({"Simulated adapter " + std::to_string(i + 1), "VGA"});
}

std::string temporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

std::unique_ptr<platform::EventLoop> makeLoop(BenchLoop kind) {
  if (kind == BenchLoop::Epoll) return std::make_unique<platform::linux_::EpollEventLoop>();
  return std::make_unique<frontend::qtcore::QtEventLoop>();
}


}  // namespace

std::unique_ptr<platform::Desktop> BenchProgram::makeDesktop(BenchLoop kind) {
  if (kind == BenchLoop::Epoll) return std::make_unique<frontend::headless::HeadlessDesktop>(log_);
  auto qt = std::make_unique<frontend::qt::QtDesktop>();
  qtDesktop_ = qt.get();
  return qt;
}

const char* loopName(BenchLoop loop) { return loop == BenchLoop::Epoll ? "epoll" : "qt"; }

BenchProgram::BenchProgram(int adapters, int seconds, BenchLoop loop, std::optional<int> storedResets)
    : stats_(static_cast<size_t>(seconds) * 2 + 64, static_cast<size_t>(seconds) / 2 + 64),
      kind_(loop),
      loop_(makeLoop(loop)),
      desktop_(makeDesktop(loop)),
      bus_(sim::MsClock{}, storedResets),
      hid_(bus_, stats_),
      services_{.loop = *loop_,
                .clock = clock_,
                .desktop = *desktop_,
                .hid = hid_,
                .deviceNotifier = bus_,
                .deviceClasses = deviceClasses_,
                .echo = echo_,
                .autostart = autostart_,
                .reboot = reboot_,
                .process = process_,
                .singleInstance = instance_,
                .fileSync = fileSync_} {
  // The demo bus as --simulate runs it, its own bounds included: the soak measures them too.
  watchdogPath_ = bus_.enumerate().at(0).path;
  listAdapters(deviceClasses_, adapters);
  reboot_.accept = false;
  process_.dir = temporaryFolder();
  program_ = std::make_unique<app::Program>(services_);
}

BenchProgram::~BenchProgram() {
  program_.reset();
  std::error_code ec;
  std::filesystem::remove_all(process_.dir, ec);
}

void BenchProgram::run() {
  if (kind_ == BenchLoop::Epoll)
    static_cast<platform::linux_::EpollEventLoop&>(*loop_).run();
  else
    static_cast<frontend::qtcore::QtEventLoop&>(*loop_).run();
}

void BenchProgram::start() {
  if (!program_->start()) std::abort();
}

void BenchProgram::probe(const std::string& host) {
  ui::ComboBox& hosts = form().ComboBox1;
  hosts.add(host);
  hosts.setItemIndex(hosts.count() - 1);
}

}  // namespace bench
