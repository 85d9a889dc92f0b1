// What the headless front end logs as the core changes the window model. The tests change the
// controls the way the core's handlers do, one handler at a time, and drain the loop after each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Program.h"
#include "frontend/headless/HeadlessDesktop.h"
#include "frontend/headless/ModelLog.h"
#include "support/RecordingLog.h"
#include "tests/support/FakePlatform.h"

namespace {
using frontend::headless::LogLevel;
using headless_test::RecordingLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct StubDevice : device::HidDevice {
  std::string product = "HID KORVEL";
  const std::string& productName() const override { return product; }
  platform::HidCaps caps() const override { return {65, 65, 0}; }
  bool held() const override { return true; }
  std::optional<platform::HidHolder> heldByAnotherProgram() const override { return std::nullopt; }
  bool gone() const override { return false; }
  bool write(const uint8_t*, size_t) override { return true; }
};

class ModelLogTest : public ::testing::Test, protected korvel_test::FakePlatform {
 protected:
  void SetUp() override {
    process.dir = ::testing::TempDir() + "headless-model-" + std::to_string(::getpid());
    std::filesystem::create_directories(process.dir);
    ASSERT_TRUE(program.start());
    modelLog = std::make_unique<frontend::headless::ModelLog>(main(), *program.HID(), *program.Tool(), loop, log);
    loop.drain();  // the first discovery pass
  }
  void TearDown() override {
    modelLog.reset();
    // The stub devices are not the controller's: take them out of the chooser before it goes.
    program.HID()->DevListBox.clear();
    program.HID()->devices.clear();
    main().ActiveDevice = nullptr;
    std::filesystem::remove_all(process.dir);
  }
  app::TMainForm& main() { return *program.MainForm(); }
  watch::TTool& tool() { return *program.Tool(); }
  // The lines written since the last call.
  std::vector<std::string> fresh() {
    std::vector<std::string> out;
    for (size_t i = seen_; i < log.entries.size(); ++i) out.push_back(log.entries[i].second);
    seen_ = log.entries.size();
    return out;
  }
  // One discovery pass that finds `devices` and chooses entry `chosen`, as the core applies it.
  void pass(std::vector<StubDevice*> devices, int chosen) {
    device::THID& chooser = *program.HID();
    chooser.DevListBox.clear();
    chooser.devices.clear();
    main().ActiveDevice = nullptr;
    main().DeviceLinked = false;
    main().StaticText2.setCaption("Связь с прибором отсутствует.");
    std::vector<std::string> entries;
    for (StubDevice* d : devices) {
      chooser.devices.push_back(d);
      entries.push_back(d->product);
    }
    chooser.DevListBox.setItems(entries);
    if (!devices.empty()) {
      main().DeviceLinked = true;
      main().StaticText2.setCaption("Связь с прибором найдена.");
      chooser.DevListBox.setItemIndex(chosen);
      main().ActiveDevice = devices[static_cast<size_t>(chosen)];
    }
  }

  RecordingLog log;
  frontend::headless::HeadlessDesktop headlessDesktop{log};
  app::Services services{makeServices({.desktop = &headlessDesktop})};
  app::Program program{services};
  std::unique_ptr<frontend::headless::ModelLog> modelLog;

 private:
  size_t seen_ = 0;
};

TEST_F(ModelLogTest, StartNamesTheSettingsAppliedAndTheFirstCensus) {
  EXPECT_THAT(log.startingWith("setting: \"Посылать сообщение KV о корректном отключении\""),
              ElementsAre("setting: \"Посылать сообщение KV о корректном отключении\" off"));
  EXPECT_THAT(log.startingWith("setting: on adapter loss"), ElementsAre("setting: on adapter loss \"Нет действий\""));
  EXPECT_EQ(log.startingWith("adapter census: \"Найдено ").size(), 1u);
}

TEST_F(ModelLogTest, LinkLineComesOnceAfterThePassWithTheDeviceChosen) {
  StubDevice first, second;
  fresh();
  pass({&first, &second}, 0);
  EXPECT_THAT(fresh(), IsEmpty()) << "the line waits for the end of the pass";
  loop.drain();
  EXPECT_THAT(fresh(), ElementsAre("link up: \"Связь с прибором найдена.\" device 1 of 2, \"HID KORVEL\""));

  // The user's choice in the chooser, then a pass that takes the first one again.
  program.HID()->DevListBox.setItemIndex(1);
  main().ActiveDevice = &second;
  loop.drain();
  EXPECT_THAT(fresh(), ElementsAre("link up: \"Связь с прибором найдена.\" device 2 of 2, \"HID KORVEL\""));
  pass({&first, &second}, 0);
  loop.drain();
  EXPECT_THAT(fresh(), ElementsAre("link up: \"Связь с прибором найдена.\" device 1 of 2, \"HID KORVEL\""));

  // A pass that changes nothing a user would see writes nothing.
  pass({&first, &second}, 0);
  loop.drain();
  EXPECT_THAT(fresh(), IsEmpty());

  pass({}, 0);
  loop.drain();
  EXPECT_THAT(fresh(), ElementsAre("link down: \"Связь с прибором отсутствует.\""));
  EXPECT_EQ(log.entries.back().first, LogLevel::Notice);
}

TEST_F(ModelLogTest, DeviceRepliesShowTheSettingsTheVersionAndEachStatisticsLine) {
  fresh();
  main().CheckBox3.setChecked(true);
  main().ComboBox2.setItemIndex(2);
  main().ComboBox2.setItemIndex(2);
  main().ComboBox2.setItemIndex(12);
  main().Label4.setCaption("12");
  main().CheckBox4.setChecked(false);  // already clear: nothing changes
  EXPECT_THAT(fresh(), ElementsAre("device setting: \"Установлен звуковой сигнал \" on",
                                   "device setting: countdown \"3 мин перед перезагрузкой\"",
                                   "device setting: countdown not in the list", "device firmware version: 12"));

  main().TimeListBox.add("24г./март/5 дата /7 ч.9мин.");
  main().TimeListBox.add("25г./январь/1 дата /0 ч.5мин.");
  main().TimeListBox.clear();
  main().TimeListBox.add("25г./январь/1 дата /0 ч.5мин.");
  EXPECT_THAT(fresh(), ElementsAre("statistics: 24г./март/5 дата /7 ч.9мин.", "statistics: 25г./январь/1 дата /0 ч.5мин.",
                                   "statistics list emptied", "statistics: 25г./январь/1 дата /0 ч.5мин."));
}

TEST_F(ModelLogTest, EachCensusGivesOneLineWithItsAdapters) {
  fresh();
  for (int census = 0; census < 2; ++census) {
    main().DeviceTreeView.clear();
    const int node = main().DeviceTreeView.addTopNode("Видеоадаптеры");
    main().DeviceTreeView.addChild(node, "Intel UHD Graphics 630");
    main().DeviceTreeView.addChild(node, "NVIDIA GeForce GTX 1060");
    main().StaticText1.setCaption("Найдено 2");
    loop.drain();
  }
  EXPECT_THAT(fresh(), ElementsAre("adapter census: \"Найдено 2\": \"Intel UHD Graphics 630\"; \"NVIDIA GeForce GTX 1060\"",
                                   "adapter census: \"Найдено 2\": \"Intel UHD Graphics 630\"; \"NVIDIA GeForce GTX 1060\""));
}

TEST_F(ModelLogTest, CountdownStartRestartAndRebootRequest) {
  main().ComboBox3.setItemIndex(1);  // "перезагрузка через 2 минуты"
  tool().ProgressBar1.setRange(0, 120);
  tool().ProgressBar1.setPosition(0);
  fresh();
  tool().form.show();
  tool().StaticText1.setCaption(main().ComboBox3.text());
  loop.drain();
  EXPECT_THAT(fresh(), ElementsAre("countdown started: \"Замечено  отключение видеоадаптеров\", "
                                   "\"перезагрузка через 2 минуты\", reboot in 59 s"));
  EXPECT_EQ(log.entries.back().first, LogLevel::Warning);

  for (int p = 1; p <= 7; ++p) tool().ProgressBar1.setPosition(p);
  tool().ProgressBar1.setPosition(0);  // a device change resets the bar
  EXPECT_THAT(fresh(), ElementsAre("countdown restarted by a device change: reboot in 59 s"));

  for (int p = 1; p <= 118; ++p) tool().ProgressBar1.setPosition(p);
  tool().form.hide();  // the window closes after the request
  EXPECT_THAT(fresh(), ElementsAre("countdown ended: reboot requested"));
}

TEST_F(ModelLogTest, CountdownClosedBeforeItsEndIsCancelledAndNoActionMeansNoReboot) {
  tool().ProgressBar1.setRange(0, 60);
  fresh();
  tool().form.show();
  tool().StaticText1.setCaption(main().ComboBox3.text());
  loop.drain();
  tool().form.show();  // brought to the front again: no second start
  loop.drain();
  tool().form.hide();
  EXPECT_THAT(fresh(), ElementsAre("countdown started: \"Замечено  отключение видеоадаптеров\", \"Нет действий\", no reboot",
                                   "countdown cancelled at 0 of 60"));
}

TEST_F(ModelLogTest, ProbeHostFromTheCommandLineIsAddedOnceAndEachProbeLineIsLogged) {
  ui::ComboBox& hosts = main().ComboBox1;
  const int presets = hosts.count();
  fresh();
  frontend::headless::selectProbeHost(main(), "127.0.0.1", log);
  EXPECT_EQ(hosts.count(), presets + 1);
  EXPECT_EQ(hosts.text(), "127.0.0.1");
  frontend::headless::selectProbeHost(main(), "LOCALHOST", log);
  EXPECT_EQ(hosts.count(), presets + 1);
  EXPECT_EQ(hosts.itemIndex(), 1);
  frontend::headless::selectProbeHost(main(), "выключен", log);
  EXPECT_EQ(hosts.itemIndex(), 0);
  EXPECT_THAT(fresh(), ElementsAre("probe host: \"127.0.0.1\", every 3 s", "probe host: \"localhost\", every 3 s",
                                   "probe off: \"Выключен\""));

  main().ListBox1.insert(0, "localhost 0.5 mc [ 10:30 ] 21/12/24");
  main().ListBox1.insert(0, " Нет доступа localhost10:30 ] 21/12/24");
  EXPECT_THAT(fresh(), ElementsAre("probe: localhost 0.5 mc [ 10:30 ] 21/12/24",
                                   "probe:  Нет доступа localhost10:30 ] 21/12/24"));
}

TEST_F(ModelLogTest, NoQuestionIsAskedSoTheTrayCloseDoesNotHappen) {
  fresh();
  main().N6Click();
  EXPECT_FALSE(loop.quitting());
  EXPECT_THAT(fresh(), ElementsAre("question not asked, answered No: Korvel: \"Закрыть программу?\""));
}

TEST_F(ModelLogTest, NothingIsLoggedOnceTheLogIsGoneEvenForWorkAlreadyQueued) {
  StubDevice device;
  fresh();
  pass({&device}, 0);  // queues the link line
  modelLog.reset();
  loop.drain();
  main().TimeListBox.add("24г./март/5 дата /7 ч.9мин.");
  tool().form.show();
  EXPECT_THAT(fresh(), IsEmpty());
}

}  // namespace
