// The device's replies: decoding into the window, the trace of every accepted report, and saving
// the statistics list.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/MainForm.h"
#include "platform/Diagnostics.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace app {

namespace {

using Payload = std::array<int32_t, 68>;

bool IsReply(const Payload& payload, device::reply::Signature s) {
  return payload[1] == s.b1 && payload[2] == s.b2 && payload[3] == s.b3;
}

// 24г./март/5 дата /7 ч.9мин. A month the name table does not hold is shown as its number.
std::string StatisticsLine(const Payload& p) {
  namespace r = device::reply;
  std::string month = device::MonthName(p[r::kMonth]);
  if (month.empty()) month = std::to_string(p[r::kMonth]);
  return std::to_string(p[r::kYear]) + "г./" + month + "/" + std::to_string(p[r::kDay]) + " дата /" +
         std::to_string(p[r::kHour]) + " ч." + std::to_string(p[r::kMinute]) + "мин.";
}

std::string TraceLine(uint8_t reportId, const uint8_t* data, uint16_t size) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "R %.2X  ", reportId);
  std::string line = hex;
  for (uint16_t i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%.2X ", data[i]);
    line += hex;
  }
  return line;
}

}  // namespace

void TMainForm::ShowRead(device::HidDevice& device, uint8_t reportId, const uint8_t* data, uint16_t size) {
  namespace r = device::reply;
  // 1. Reports of other devices leave no trace at all.
  if (device.productName() != kWatchdogProduct) return;
  // 2. Entries past a short report keep the values of an earlier, longer one.
  for (size_t i = 0; i < size && i < InPayload.size(); ++i) InPayload[i] = data[i];
  // 3. Five independent tests; checking CheckBox3 or clearing CheckBox4 runs its click handler.
  if (IsReply(InPayload, r::SettingsReply)) {
    if (InPayload[r::kBeepFlag] == 1) CheckBox3.setChecked(true);
    const int countdown = InPayload[r::kCountdownIndex] == 255 ? 0 : InPayload[r::kCountdownIndex];
    ComboBox2.setItemIndex(countdown);  // no change handler: no SetCountdown goes back
    const int version = InPayload[r::kFirmwareVersion];
    Label4.setCaption(version != 0 ? std::to_string(version) : "версия неизвестна");
  }
  if (IsReply(InPayload, r::StatisticsCleared)) BitBtn2.setVisible(false);
  if (IsReply(InPayload, r::StatisticsRecord)) {
    AddStatisticsLine(StatisticsLine(InPayload));
    BitBtn2.setVisible(true);
  }
  if (IsReply(InPayload, r::KeepOnReleased)) CheckBox4.setChecked(false);
  // The close path asks the loop to end; the trace below still runs.
  if (IsReply(InPayload, r::CloseRequest)) form.close();
  observer().reportHandled(r::KindOf(InPayload[1], InPayload[2], InPayload[3]), InPayload);
  // 4. Nothing reads the trace; it keeps the newest lines only.
  HistoryListBox.add(TraceLine(reportId, data, size));
  HistoryListBox.trimFront(kHistoryLimit);
  HistoryListBox.setItemIndex(HistoryListBox.count() - 1);
}

void TMainForm::BitBtn3Click() {
  const std::optional<std::string> name = services.desktop.saveFileDialog({"*.TXT", "*.TXT"});
  if (!name) return;
  std::string text;
  for (const std::string& line : TimeListBox.items()) text += platform::utf8ToCp1251(line) + "\r\n";
  // The name is used exactly as chosen; an existing file is replaced.
  std::FILE* file = platform::openFile(platform::pathFromUtf8(*name), "wb");
  if (!file) {
    ShowError("Cannot create file \"" + *name + "\". " + std::strerror(errno));
    return;
  }
  // The flush is asked for on its own: Windows' C library can take a failed last flush for a
  // good close (seen with a full disk).
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed)
    ShowError("Cannot write file \"" + *name + "\". " + std::strerror(written ? errno : writeErrno));
}

void TMainForm::ExpectStatisticsBack() {
  expectedStatistics_.clear();
  for (const std::string& line : TimeListBox.items()) ++expectedStatistics_[line];
}

void TMainForm::EmptyStatisticsList() {
  expectedStatistics_.clear();
  TimeListBox.clear();
}

void TMainForm::AddStatisticsLine(const std::string& line) {
  // Each line shown at the link-up stands for one record: two equal lines wait for two records.
  const auto expected = expectedStatistics_.find(line);
  if (expected != expectedStatistics_.end()) {
    if (--expected->second == 0) expectedStatistics_.erase(expected);
    return;
  }
  if (TimeListBox.count() >= kStatisticsLimit) {
    if (!warnedStatisticsLimit_)
      platform::warn("the device sends more statistics records than " + std::to_string(kStatisticsLimit) +
                     ": the list keeps the newest " + std::to_string(kStatisticsLimit) + " lines");
    warnedStatisticsLimit_ = true;
    TimeListBox.remove(0);
  }
  TimeListBox.add(line);
}

}  // namespace app
