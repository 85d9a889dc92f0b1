// The connectivity probe: two echoes to the chosen host every probe tick, one line per tick at the
// top of the probe list.
#include <vector>

#include "app/HealthPage.h"
#include "app/MainForm.h"
#include "watch/ProbeLines.h"

namespace app {

namespace {
constexpr int kEchoCount = 2;
constexpr int kEchoTimeoutMs = 999;
// The wait for a reply is cut into slices this long with the window's events run between them,
// so the window and the link tick stay live while a host does not answer.
constexpr int kWaitSliceMs = 10;

// False when the program is ending: the loop no longer waits, and neither does the probe.
bool awaitEcho(platform::EventLoop& loop, platform::EchoRequest& echo) {
  while (!echo.poll(0)) {
    if (loop.quitting()) return false;
    loop.processEventsFor(kWaitSliceMs);
  }
  return true;
}
}  // namespace

void TMainForm::TimerPingTimer() {
  if (ComboBox1.itemIndex() <= 0) return;  // "Выключен", or nothing selected
  double average = 0;
  const bool ok = Ping(ComboBox1.text(), kEchoCount, average);
  // A probe that the end of the program cut short says nothing about the host.
  if (services.loop.quitting()) return;
  // Other handlers ran during the echoes: the line names what is selected now.
  const std::string host = ComboBox1.text();
  const platform::LocalDateTime now = services.clock.now();
  ListBox1.insert(0, ok ? watch::probeSuccessLine(host, average, now, services.clock.decimalSeparator())
                        : watch::probeFailureLine(host, now));
}

bool TMainForm::Ping(const std::string& host, int count, double& average) {
  bool result = true;
  average = 0;
  if (count <= 0) return true;
  // One client for the probe: the host's name is resolved once, for every echo.
  const std::unique_ptr<platform::EchoClient> client = services.echo.forOneProbe();
  std::vector<uint32_t> times(static_cast<size_t>(count));
  for (uint32_t& time : times) {
    const std::unique_ptr<platform::EchoRequest> echo = client->send(host, kEchoTimeoutMs);
    if (!awaitEcho(services.loop, *echo)) return false;
    const platform::EchoResult reply = echo->result();
    observer().echoDone(reply.status == platform::EchoStatus::EchoReply, reply.roundTripMs);
    if (Health) Health->setOnline(reply.status == platform::EchoStatus::EchoReply);
    if (reply.status == platform::EchoStatus::Error) return false;
    services.loop.processPendingEvents();
    time = reply.roundTripMs;
    if (reply.status != platform::EchoStatus::EchoReply) result = false;
  }
  // Unanswered echoes count with the time they were given, as the average always has.
  for (const uint32_t time : times) {
    services.loop.processPendingEvents();
    average += time;
  }
  average /= count;
  return result;
}

void TMainForm::BitBtn1Click() {
  const std::string& text = Edit1.text();
  if (text.empty() || ComboBox1.indexOfIgnoreCase(text) >= 0) return;
  ComboBox1.add(text);
}

void TMainForm::BitBtn4Click() {
  const int selected = ComboBox1.itemIndex();
  if (selected <= 0) return;
  ComboBox1.remove(selected);
  ComboBox1.setItemIndex(0);  // "Выключен": the probe stops
}

}  // namespace app
