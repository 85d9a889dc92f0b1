// The rig-health settings in KV.ini: a section each with CheckboxVal, the defaults for what is
// missing, out of range or off its steps, and a round trip through the file.
#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "settings/HealthSettingsFile.h"

namespace settings_test {
namespace {

TEST_F(SettingsTest, HealthSettingsAreOffByDefaultAndBadValuesReadAsTheDefault) {
  struct Row {
    const char* file;
    watch::HealthSettings expected;
  };
  watch::HealthSettings custom;
  custom.lowLoadOn = true;
  custom.lowLoadPercent = 20;
  custom.lowLoadMinutes = 3;
  custom.lowLoadOnlyOnline = true;
  custom.lowLoadAction = 9;
  custom.hotOn = true;
  custom.hotCelsius = 65;
  custom.hotAction = 0;
  const Row rows[] = {
      {"", watch::HealthSettings{}},
      {"[GPU_LowLoad]\r\nCheckboxVal=1\r\n[GPU_LowLoad_Percent]\r\nCheckboxVal=20\r\n[GPU_LowLoad_Minutes]\r\n"
       "CheckboxVal=3\r\n[GPU_LowLoad_Online]\r\nCheckboxVal=1\r\n[GPU_LowLoad_Action]\r\nCheckboxVal=9\r\n"
       "[GPU_Hot]\r\nCheckboxVal=1\r\n[GPU_Hot_Celsius]\r\nCheckboxVal=65\r\n[GPU_Hot_Action]\r\nCheckboxVal=0\r\n",
       custom},
      // Off the steps, out of range, no number: each its default.
      {"[GPU_LowLoad_Percent]\r\nCheckboxVal=25\r\n[GPU_LowLoad_Minutes]\r\nCheckboxVal=31\r\n[GPU_Hot_Celsius]\r\n"
       "CheckboxVal=hot\r\n[GPU_Hot_Action]\r\nCheckboxVal=10\r\n[GPU_LowLoad_Action]\r\nCheckboxVal=-1\r\n",
       watch::HealthSettings{}},
      {"[GPU_LowLoad_Minutes]\r\nCheckboxVal=2\r\n[GPU_Hot_Celsius]\r\nCheckboxVal=105\r\n", watch::HealthSettings{}},
  };
  for (const Row& row : rows) {
    writeBytes(iniPath(), row.file);
    EXPECT_TRUE(settings::readHealthSettings(settings::IniFile(iniPath().string())) == row.expected) << row.file;
  }
}

TEST_F(SettingsTest, HealthSettingsWrittenAreReadBackAndLeaveOtherSectionsAlone) {
  writeBytes(iniPath(), "[CH_Card]\r\nCheckboxVal=1\r\n");
  watch::HealthSettings s;
  s.hotOn = true;
  s.hotCelsius = 100;
  s.lowLoadMinutes = 30;
  settings::IniFile file(iniPath().string());
  for (const auto& [section, value] : settings::healthSettingValues(s)) file.writeString(section, "CheckboxVal", value);
  ASSERT_TRUE(file.save(fileSync));
  const std::string bytes = readBytes(iniPath());
  EXPECT_EQ(bytes.rfind("[CH_Card]\r\nCheckboxVal=1\r\n[GPU_LowLoad]\r\nCheckboxVal=0\r\n", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("[GPU_Hot_Celsius]\r\nCheckboxVal=100\r\n"), std::string::npos) << bytes;
  EXPECT_TRUE(settings::readHealthSettings(settings::IniFile(iniPath().string())) == s);
}

}  // namespace
}  // namespace settings_test
