// The rig-health page of the main window: reached from the program's bar page, its controls set
// from the settings file and written back to it at each change, and the readings it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/HealthPage.h"
#include "app/Program.h"
#include "platform/fake/FakeGpuReadings.h"
#include "settings/HealthSettingsFile.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDir.h"

namespace {

using korvel_test::FakePlatform;

// Builds the program on fakes for each test, works the health page's controls as a user would,
// then checks the page's texts, the settings its watch holds and the settings file. Rig puts the
// stored file and its own services in place before it starts the program, so start-up already sees
// them. Readings come in as a test advances the fake loop, and kCard is the key that ties the fake
// adapter to its entry in the fake readings. A table of changes runs the same write check for one
// control at a time.
constexpr const char* kCard = "0000:01:00.0";

// The program's windows with a health source of the test's own, read on the spot.
struct Rig : FakePlatform {
  // `before` changes the services before the program starts.
  explicit Rig(const std::string& storedSettings = {}, const std::function<void(Rig&)>& before = {}) {
    // The members are built before this body runs, so the program object already exists here. The
    // folder, the file and the services must be in place before start() at the end.
    dir = korvel_test::makeTempDir("korvel-health-page").string();
    process.dir = dir;
    reboot.accept = false;
    // An empty string writes no file, so the program starts on its defaults. The temporary stream
    // closes at the end of the statement, which hands the text over before start() can read it.
    if (!storedSettings.empty()) std::ofstream(settings::settingsFilePath(process)) << storedSettings;
    services.gpuReadings = readings;
    services.powerOff = &powerOff;
    // Runs the work inside the call, so its result is there when advance() returns and a test
    // needs no waiting.
    services.gpuOffLoop = [](std::function<void()> work) { work(); };
    services.gpuAdapters = [] { return std::vector<platform::GpuAdapter>{{"Radeon RX 580", kCard}}; };
    // Comes after the lines above so that a test can replace what they set, and before start() so
    // that start-up sees the change.
    if (before) before(*this);
    program.start();
  }
  ~Rig() {
    std::error_code ignored;
    // Removes dir and not process.dir, because a test may point process.dir elsewhere. The
    // error_code overload reports a failed removal instead of throwing out of the destructor.
    std::filesystem::remove_all(dir, ignored);
  }
  app::TMainForm& m() { return *program.MainForm(); }
  app::HealthPage& page() { return *m().Health; }
  std::string stored(const char* section) {
    // Opens the file anew at every call, so the answer comes from the disk and not from the page.
    // A missing key gives "", which differs from a stored "0".
    return settings::IniFile(settings::settingsFilePath(process)).readString(section, "CheckboxVal", "");
  }

  std::string dir;
  std::shared_ptr<platform::fake::FakeGpuReadings> readings = std::make_shared<platform::fake::FakeGpuReadings>();
  // The services hold a plain pointer to this object, so it is declared before services and
  // program and is destroyed after them.
  platform::fake::FakePowerOff powerOff;
  app::Services services{makeServices()};
  app::Program program{services};
};

TEST(HealthPage, IsTheProgramBarPagesLastButtonAndShowsItsPageAlone) {
  Rig rig;
  app::TMainForm& m = rig.m();
  const ui::OutlookBar::Page& program = m.JvOutlookBar1.pages().at(1);
  ASSERT_EQ(program.caption, "Программа");
  EXPECT_EQ(program.buttons.back(), &rig.page().OutlookHealth);
  // Another page is shown first, so the check of the active page cannot pass without the click.
  m.ShowPage(m.TabSheet7);
  m.JvOutlookBar1.userOpenPage(1);
  m.JvOutlookBar1.userClickButton(rig.page().OutlookHealth);
  EXPECT_EQ(m.PageControl1.activePage(), &rig.page().TabSheetHealth);
  EXPECT_FALSE(rig.page().TabSheetHealth.tabVisible());
}

TEST(HealthPage, ListsOfferTheRulesStepsAndTheAdapterLossActions) {
  Rig rig;
  app::HealthPage& p = rig.page();
  // Nine steps of 10 from 10 to 90: entry i is 10 * (i + 1), so the default of 30 % is entry 2.
  ASSERT_EQ(p.LowLoadPercent.count(), 9);
  EXPECT_EQ(p.LowLoadPercent.item(0), "ниже 10 %");
  EXPECT_EQ(p.LowLoadPercent.item(8), "ниже 90 %");
  // One entry per minute from 3 to 30 makes 30 - 3 + 1 = 28, and the index is the minutes less 3.
  ASSERT_EQ(p.LowLoadMinutes.count(), 28);
  EXPECT_EQ(p.LowLoadMinutes.item(0), "3 мин");
  EXPECT_EQ(p.LowLoadMinutes.item(27), "30 мин");
  ASSERT_EQ(p.HotCelsius.count(), 9);
  EXPECT_EQ(p.HotCelsius.item(0), "от 60 °C");
  EXPECT_EQ(p.HotCelsius.item(8), "от 100 °C");
  EXPECT_EQ(p.LowLoadAction.items(), rig.m().ComboBox3.items());
  EXPECT_EQ(p.HotAction.items(), watch::powerOffChoiceItems());
  // The defaults: both rules off, 30 % for 10 minutes, 90 °C, the first countdown.
  EXPECT_FALSE(p.LowLoadCheck.checked());
  EXPECT_FALSE(p.HotCheck.checked());
  EXPECT_EQ(p.LowLoadPercent.text(), "ниже 30 %");
  EXPECT_EQ(p.LowLoadMinutes.text(), "10 мин");
  EXPECT_EQ(p.HotCelsius.text(), "от 90 °C");
  EXPECT_EQ(p.LowLoadAction.itemIndex(), 1);
  EXPECT_EQ(p.HotAction.itemIndex(), 1);
}

TEST(HealthPage, StoredSettingsSetTheControlsAndTheWatchWithoutAWrite) {
  // The stored values differ from the defaults, so a control that ignored the file would show.
  // Percent, minutes and degrees are stored as the value itself, while the two actions are stored
  // as list positions.
  const std::string stored =
      "[GPU_LowLoad]\nCheckboxVal=1\n[GPU_LowLoad_Percent]\nCheckboxVal=50\n[GPU_LowLoad_Minutes]\nCheckboxVal=4\n"
      "[GPU_LowLoad_Online]\nCheckboxVal=1\n[GPU_LowLoad_Action]\nCheckboxVal=0\n[GPU_Hot]\nCheckboxVal=1\n"
      "[GPU_Hot_Celsius]\nCheckboxVal=75\n[GPU_Hot_Action]\nCheckboxVal=3\n";
  Rig rig(stored);
  app::HealthPage& p = rig.page();
  EXPECT_TRUE(p.LowLoadCheck.checked());
  EXPECT_EQ(p.LowLoadPercent.text(), "ниже 50 %");
  EXPECT_EQ(p.LowLoadMinutes.text(), "4 мин");
  EXPECT_TRUE(p.LowLoadOnline.checked());
  EXPECT_EQ(p.LowLoadAction.itemIndex(), 0);
  EXPECT_TRUE(p.HotCheck.checked());
  EXPECT_EQ(p.HotCelsius.text(), "от 75 °C");
  EXPECT_EQ(p.HotAction.itemIndex(), 3);
  EXPECT_EQ(p.watch()->settings(), p.settings());
  // The equality above would also hold if both sides had kept their defaults; the stored 4 rules
  // that out.
  EXPECT_EQ(p.settings().lowLoadMinutes, 4);
  // Nothing was written: the file is byte for byte what was stored.
  std::ifstream in(settings::settingsFilePath(rig.process));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored);
}

struct Change {
  const char* name;
  std::function<void(app::HealthPage&)> act;
  const char* section;
  const char* value;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ControlWritesItsSetting : public testing::TestWithParam<Change> {};

TEST_P(ControlWritesItsSetting, ToTheFileAndToTheWatch) {
  Rig rig;
  const Change& c = GetParam();
  c.act(rig.page());
  EXPECT_EQ(rig.stored(c.section), c.value);
  EXPECT_EQ(rig.page().watch()->settings(), rig.page().settings());
  // Reads all the settings back, so a write that disturbed another setting would show. Sections
  // absent from the file must read as the values the page started with.
  EXPECT_EQ(settings::readHealthSettings(settings::IniFile(settings::settingsFilePath(rig.process))),
            rig.page().settings());
}

// The chosen entries differ from the defaults, so each case is a real change. Entry 27 of the
// minutes writes 3 + 27 = 30, while entry 9 of an action list writes 9.
INSTANTIATE_TEST_SUITE_P(
    HealthPage, ControlWritesItsSetting,
    testing::Values(Change{"low load on", [](app::HealthPage& p) { p.LowLoadCheck.userClick(); }, "GPU_LowLoad", "1"},
                    Change{"threshold", [](app::HealthPage& p) { p.LowLoadPercent.userSelect(8); },
                           "GPU_LowLoad_Percent", "90"},
                    Change{"time", [](app::HealthPage& p) { p.LowLoadMinutes.userSelect(27); }, "GPU_LowLoad_Minutes",
                           "30"},
                    Change{"only online", [](app::HealthPage& p) { p.LowLoadOnline.userClick(); },
                           "GPU_LowLoad_Online", "1"},
                    Change{"low-load action", [](app::HealthPage& p) { p.LowLoadAction.userSelect(0); },
                           "GPU_LowLoad_Action", "0"},
                    Change{"overheating on", [](app::HealthPage& p) { p.HotCheck.userClick(); }, "GPU_Hot", "1"},
                    Change{"temperature", [](app::HealthPage& p) { p.HotCelsius.userSelect(0); }, "GPU_Hot_Celsius",
                           "60"},
                    Change{"power-off action", [](app::HealthPage& p) { p.HotAction.userSelect(9); },
                           "GPU_Hot_Action", "9"}));

// A folder below a regular file can be neither made nor written, for root too.
TEST(HealthPage, ARefusedWriteShowsTheBoxAndTheRuleStillTakesTheChoice) {
  Rig rig({}, [](Rig& r) {
    std::ofstream(std::filesystem::path(r.dir) / "plain-file") << "";
    // The settings path now leads through a regular file. dir still names the temporary folder, so
    // the destructor can clean it up.
    r.process.dir = (std::filesystem::path(r.dir) / "plain-file" / "korvel").string();
  });
  rig.page().HotCheck.userClick();
  EXPECT_EQ(rig.desktop.errors, std::vector<std::string>{"Unable to write to " + settings::settingsFilePath(rig.process)});
  EXPECT_TRUE(rig.page().HotCheck.checked());
  EXPECT_TRUE(rig.page().watch()->settings().hotOn);
}

TEST(HealthPage, WithoutReadingsSaysNoAdapterGivesThemAndNothingCounts) {
  Rig rig;
  app::HealthPage& p = rig.page();
  p.LowLoadCheck.userClick();
  p.HotCheck.userClick();
  // Both rules are on and three reading intervals pass, so a rule that counted without data would
  // have had time to begin.
  rig.loop.advance(3 * watch::HealthWatch::kReadingIntervalMs);
  EXPECT_EQ(p.HealthList.items(), std::vector<std::string>{"Radeon RX 580 — нет данных"});
  EXPECT_EQ(p.HealthState.caption(), app::HealthPage::kNoReadings);
  EXPECT_FALSE(p.watch()->counting(watch::HealthRule::LowLoad));
  EXPECT_FALSE(p.watch()->counting(watch::HealthRule::Hot));
}

TEST(HealthPage, ShowsTheReadingsAndAChangedControlCountsAnew) {
  Rig rig;
  app::HealthPage& p = rig.page();
  // The shown figures are rounded to the nearest whole: 4.4 gives 4 and 61.6 gives 62, where
  // cutting off would give 61. The load is below the default 30 %, so the low-load rule starts to
  // count.
  rig.readings->byLocation[kCard] = {.utilizationPercent = 4.4, .temperatureCelsius = 61.6, .source = "amdgpu"};
  rig.m().DeviceLinked = true;  // no relink in between to restart the count
  p.LowLoadCheck.userClick();
  rig.loop.advance(2 * watch::HealthWatch::kReadingIntervalMs);
  EXPECT_EQ(p.HealthList.items(), std::vector<std::string>{"Radeon RX 580 — загрузка 4 %, 62 °C"});
  EXPECT_EQ(p.HealthState.caption(), "Показания дают 1 из 1");
  ASSERT_TRUE(p.watch()->counting(watch::HealthRule::LowLoad));
  // Entry 5 is 3 + 5 = 8 minutes instead of 10. The loop is not advanced afterwards, so no new
  // reading can restart the count before the check.
  p.LowLoadMinutes.userSelect(5);
  EXPECT_FALSE(p.watch()->counting(watch::HealthRule::LowLoad));
}

TEST(HealthPage, WithoutACensusPerReadingTheAdaptersFollowTheDeviceChanges) {
  Rig rig({}, [](Rig& r) {
    // With no adapter function the list has to come from the display class of the fake devices set
    // up below.
    r.services.gpuAdapters = nullptr;
    r.deviceClasses.classList = {{"Display adapters", "pci-class-03", true}};
    r.deviceClasses.devices["pci-class-03"] = {{"GeForce GTX 1080", "VGA compatible controller", kCard}};
  });
  app::HealthPage& p = rig.page();
  rig.loop.advance(watch::HealthWatch::kReadingIntervalMs);
  EXPECT_EQ(p.HealthList.items(), std::vector<std::string>{"GeForce GTX 1080 — нет данных"});
  // Emptying the fake's list does not notify the window; the call to WMDeviceChange() does, and
  // one more reading interval passes before the list is checked.
  rig.deviceClasses.devices["pci-class-03"].clear();
  rig.m().WMDeviceChange();
  rig.loop.advance(watch::HealthWatch::kReadingIntervalMs);
  EXPECT_TRUE(p.HealthList.items().empty());
}

}  // namespace
