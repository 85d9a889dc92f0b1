// Refused writes and damaged files: the error box or the defaults, and nothing stored is lost.
#include "SettingsFixture.h"

#include <algorithm>

#include "sim/SimHidBus.h"

namespace settings_test {
namespace {
namespace fs = std::filesystem;

const std::string kStored = "; mine\r\n[KV_hide]\r\nCheckboxVal=0\r\n[Other]\r\nx=1\r\n";

TEST_F(SettingsTest, AReadOnlyFileGivesTheErrorBoxAndStaysAsItWas) {
  writeBytes(iniPath(), kStored);
  if (!makeUnwritable(iniPath())) GTEST_SKIP() << "no way to make a file read-only here";
  app::TMainForm& f = start();
  f.CheckBox1.userClick();
  EXPECT_EQ(desktop.errors, std::vector<std::string>{"Unable to write to " + iniPath().string()});
  EXPECT_TRUE(f.CheckBox1.checked());  // the control keeps its new state
  EXPECT_EQ(readBytes(iniPath()), kStored);
  EXPECT_FALSE(f.WriteSetting("Video_card", "2"));
  EXPECT_EQ(desktop.errors.size(), 2u);
}

TEST_F(SettingsTest, AReadOnlyFolderGivesTheErrorBox) {
  writeBytes(iniPath(), kStored);
  if (!makeUnwritable(process.dir)) GTEST_SKIP() << "no way to make a folder read-only here";
  app::TMainForm& f = start();
  f.CheckBox7.userClick();
  EXPECT_EQ(desktop.errors, std::vector<std::string>{"Unable to write to " + iniPath().string()});
  EXPECT_EQ(readBytes(iniPath()), kStored);
  EXPECT_EQ(std::distance(fs::directory_iterator(process.dir), fs::directory_iterator()), 1);
}

// A folder below a regular file can be neither made nor written, for root too.
TEST_F(SettingsTest, AFolderThatCannotBeMadeIsARefusedWrite) {
  writeBytes(root / "plain-file", "");
  process.dir = (root / "plain-file" / "korvel").string();
  app::TMainForm& f = start();  // reads the defaults
  EXPECT_FALSE(f.CheckBox1.checked());
  EXPECT_EQ(f.StaticText3.caption(), "Последняя запись отсутствует");
  f.CheckBox1.userClick();
  EXPECT_EQ(desktop.errors, std::vector<std::string>{"Unable to write to " + iniPath().string()});
  EXPECT_TRUE(f.CheckBox1.checked());
}

TEST_F(SettingsTest, AnUnknownFolderWritesNowhere) {
  process.dir.clear();
  const fs::path cwd = fs::current_path();
  fs::current_path(root);
  app::TMainForm& f = start();
  f.CheckBox1.userClick();
  fs::current_path(cwd);
  EXPECT_EQ(desktop.errors, std::vector<std::string>{"Unable to write to KV.ini"});
  EXPECT_FALSE(fs::exists(root / "KV.ini"));
}

// The handler ends at the refused write: CheckBox2's registration comes before it and stays.
TEST_F(SettingsTest, ARefusedWriteEndsTheHandlerAfterTheRegistration) {
  writeBytes(iniPath(), kStored);
  if (!makeUnwritable(iniPath())) GTEST_SKIP() << "no way to make a file read-only here";
  start().CheckBox2.userClick();
  EXPECT_EQ(autostart.entries.count(process.exe), 1u);
  EXPECT_EQ(desktop.errors.size(), 1u);
}

// Storing the adapter count writes both keys or neither: refused, the count is changed in memory
// while the date, the texts and the button stay as they were.
TEST_F(SettingsTest, ARefusedStoreOfTheAdapterCountChangesOnlyTheCountInMemory) {
  writeBytes(iniPath(), kStored);
  if (!makeUnwritable(iniPath())) GTEST_SKIP() << "no way to make a file read-only here";
  deviceClasses.classList = {{"Display controller", "pci-class-03", true}};
  deviceClasses.devices["pci-class-03"] = {{"Adapter 1", ""}, {"Adapter 2", ""}};
  app::TMainForm& f = start();
  f.BitBtn5.setEnabled(true);
  f.StaticText1.setCaption("before");
  f.BitBtn5.userClick();
  EXPECT_EQ(desktop.errors, std::vector<std::string>{"Unable to write to " + iniPath().string()});
  EXPECT_EQ(f.SavedCardCount, 2);
  EXPECT_EQ(f.SavedCardDate, "отсутствует");
  EXPECT_EQ(f.StaticText1.caption(), "before");
  EXPECT_EQ(f.StaticText3.caption(), "Последняя запись отсутствует");
  EXPECT_TRUE(f.BitBtn5.enabled());
  EXPECT_EQ(readBytes(iniPath()), kStored);
}

// Every stored true setting is stored again at start-up; each refusal shows its box once the
// windows exist and the loop runs, and the start goes on to hide the window and the tabs.
TEST_F(SettingsTest, RefusedWritesAtStartUpDoNotStopIt) {
  const std::string stored = "[KV_hide]\r\nCheckboxVal=1\r\n[Message_KV_Correct]\r\nCheckboxVal=1\r\n";
  writeBytes(iniPath(), stored);
  if (!makeUnwritable(iniPath())) GTEST_SKIP() << "no way to make a file read-only here";
  app::TMainForm& f = start();
  EXPECT_TRUE(desktop.errors.empty());
  loop.drain();
  EXPECT_EQ(desktop.errors.size(), 2u);
  EXPECT_TRUE(f.CheckBox1.checked());
  EXPECT_TRUE(f.CheckBox7.checked());
  EXPECT_FALSE(f.form.visible());
  EXPECT_FALSE(f.TabSheet8.tabVisible());
  EXPECT_EQ(readBytes(iniPath()), stored);
}

// A start-up error box that nobody dismisses (the machine may be unattended): the first discovery
// pass has run, and the device is linked and fed every 500 ms while the box stays open.
TEST_F(SettingsTest, AStartUpErrorBoxLeftOpenStillLinksAndFeedsTheDevice) {
  writeBytes(iniPath(), "[KV_hide]\r\nCheckboxVal=1\r\n");
  if (!makeUnwritable(iniPath())) GTEST_SKIP() << "no way to make a file read-only here";
  sim::SimWatchdog::Config config;
  config.clock = [this] { return loop.nowMs(); };
  sim::SimHidBus bus;
  const std::string path = bus.plugWatchdog(std::make_shared<sim::SimWatchdog>(config));
  app::Services withBus = makeServices(bus, bus, deviceClasses);
  const auto heartbeats = [&] {
    const auto written = bus.written(path);
    return std::count_if(written.begin(), written.end(), [](const std::vector<uint8_t>& r) {
      return r.size() > 2 && r[1] == 19 && r[2] == 47;
    });
  };
  bool linkedWhileOpen = false;
  long beatsWhileOpen = 0;
  desktop.onError = [&](const std::string&) {
    loop.advance(2010);
    linkedWhileOpen = program->MainForm()->DeviceLinked;
    beatsWhileOpen = heartbeats();
  };
  program = std::make_unique<app::Program>(withBus);
  ASSERT_TRUE(program->start());
  loop.drain();
  ASSERT_EQ(desktop.errors, std::vector<std::string>{"Unable to write to " + iniPath().string()});
  EXPECT_TRUE(linkedWhileOpen);
  EXPECT_EQ(beatsWhileOpen, 5);  // 10 ms after the link, then every 500 ms
  program.reset();
}

// Binary junk with NUL bytes, an overlong line, a value that is no number, a section twice, a
// byte that Windows-1251 does not map, a broken section header, lone CR line breaks.
std::string damagedFile() {
  using namespace std::string_literals;
  return "\xEF\xBB\xBF\x00\x01\x02 junk \xFF\xFE\r\n"s +
         "[KV_hide]\r\nCheckboxVal=1\r\n" +
         "[Video_card]\r\nCheckboxVal=" + std::string(300000, '9') + "\r\n" +
         "[KV_COMMUNICATION]\r\nCheckboxVal=12abc\r\n" +
         "[Message_KV_Correct]\r\n[Message_KV_Correct]\r\nCheckboxVal=1\r\n" +
         "[Video_card_Date]\r\nCheckboxVal=\x98\xC4\xE5\xEA\x00tail\r\n"s +
         "[CH_RESTART_ACTION_DEFINITION\r\nCheckboxVal=5\r\n" +
         "[Lone]\rCheckboxVal=1\r" + std::string(1000, '\0') + "\x01\x02\x03";
}

TEST_F(SettingsTest, ADamagedFileGivesDefaultsWhereItCannotBeReadAndKeepsTheRest) {
  const std::string damaged = damagedFile();
  writeBytes(iniPath(), damaged);
  app::TMainForm& f = start();
  EXPECT_TRUE(f.CheckBox1.checked());
  EXPECT_FALSE(f.CheckBox4.checked());
  EXPECT_TRUE(f.CheckBox7.checked());  // the first key of the section, in its second header
  EXPECT_EQ(f.SavedCardCount, 0);
  EXPECT_EQ(f.SavedCardDate, "\xEF\xBF\xBD" "Дек");  // U+FFFD, and the value ends at the NUL
  EXPECT_EQ(f.ComboBox3.itemIndex(), 0);
  EXPECT_TRUE(desktop.errors.empty());
  // The start stored KV_hide and Message_KV_Correct again as they were.
  EXPECT_EQ(readBytes(iniPath()), damaged);

  f.CheckBox4.userClick();
  std::string expected = damaged;
  expected.replace(expected.find("CheckboxVal=12abc"), 17, "CheckboxVal=1");
  EXPECT_EQ(readBytes(iniPath()), expected);
  f.ComboBox3.userSelect(2);
  EXPECT_TRUE(f.WriteSetting("CH_RESTART_ACTION_DEFINITION", "2"));
  EXPECT_EQ(readBytes(iniPath()).substr(0, expected.size()), expected);
  EXPECT_EQ(start().ComboBox3.itemIndex(), 2);
}

TEST_F(SettingsTest, AFileTooLargeToBeOursIsNeitherReadNorOverwritten) {
  const std::string huge = "[KV_hide]\r\nCheckboxVal=1\r\n" + std::string(2 << 20, 'x');
  writeBytes(iniPath(), huge);
  app::TMainForm& f = start();
  EXPECT_FALSE(f.CheckBox1.checked());
  f.CheckBox4.userClick();
  EXPECT_EQ(desktop.errors.size(), 1u);
  EXPECT_EQ(readBytes(iniPath()), huge);
}

TEST_F(SettingsTest, AFolderInPlaceOfTheFileIsARefusedWrite) {
  fs::create_directories(iniPath());
  app::TMainForm& f = start();
  f.CheckBox1.userClick();
  EXPECT_EQ(desktop.errors.size(), 1u);
  EXPECT_TRUE(fs::is_directory(iniPath()));
}

}  // namespace
}  // namespace settings_test
