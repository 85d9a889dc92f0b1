// How the store reads each kind of line, and where a write goes in each kind of file: which of two
// equal sections or keys counts, what is no key, the line breaks of every system, damaged and cut
// off files. Each file is read, one key is looked up, then set, saved and read back.
#include <optional>

#include "SettingsFixture.h"
#include "settings/IniFile.h"

namespace settings_test {
namespace {
using namespace std::string_literals;

struct LineCase {
  const char* name;
  std::string file;                  // the bytes stored
  std::optional<std::string> value;  // what the lookup gives (UTF-8)
  std::string afterWrite;            // the bytes after the key is set to "1"
  std::string section = "KV_hide", key = "CheckboxVal";
};

const LineCase kLines[] = {
    {"OfAKeyTwiceTheFirstCounts", "[KV_hide]\r\nCheckboxVal=2\r\ncheckboxval=0\r\n", "2",
     "[KV_hide]\r\nCheckboxVal=1\r\ncheckboxval=0\r\n"},
    {"AKeyInTheSecondStandOfASectionCounts", "[KV_hide]\r\nOther=1\r\n[X]\r\n[kv_hide]\r\nCheckboxVal=0\r\n", "0",
     "[KV_hide]\r\nOther=1\r\n[X]\r\n[kv_hide]\r\nCheckboxVal=1\r\n"},
    {"AKeyInNeitherStandGoesToTheFirst", "[KV_hide]\r\nOther=1\r\n\r\n[X]\r\nx=1\r\n[KV_hide]\r\ny=2\r\n", std::nullopt,
     "[KV_hide]\r\nOther=1\r\nCheckboxVal=1\r\n\r\n[X]\r\nx=1\r\n[KV_hide]\r\ny=2\r\n"},
    {"AKeyBeforeAnyHeaderBelongsToNoSection", "CheckboxVal=1\r\n[KV_hide]\r\n", std::nullopt,
     "CheckboxVal=1\r\n[KV_hide]\r\nCheckboxVal=1\r\n"},
    {"CommentsAreNoKeysButLinesOfTheSection", "[KV_hide]\r\n; CheckboxVal=1\r\n  # CheckboxVal=1\r\n\r\n[X]\r\n",
     std::nullopt, "[KV_hide]\r\n; CheckboxVal=1\r\n  # CheckboxVal=1\r\nCheckboxVal=1\r\n\r\n[X]\r\n"},
    {"SpacesAndTabsAroundKeyAndValue", "[KV_hide]\n \tCheckboxVal \t=\t 0 x \t\n", "0 x", "[KV_hide]\nCheckboxVal=1\n"},
    {"LoneCarriageReturns", "[KV_hide]\rCheckboxVal=0\r", "0", "[KV_hide]\rCheckboxVal=1\r"},
    {"ALoneCarriageReturnEndsTheFile", "[KV_hide]\rOther=1\r", std::nullopt, "[KV_hide]\rOther=1\rCheckboxVal=1\r"},
    {"MixedLineBreaks", "[X]\nx=1\r\n[KV_hide]\rCheckboxVal=0\n", "0", "[X]\nx=1\r\n[KV_hide]\rCheckboxVal=1\n"},
    {"AKeyWithoutEqualsIsNoKey", "[KV_hide]\r\nCheckboxVal\r\nCheckboxVal 1\r\n", std::nullopt,
     "[KV_hide]\r\nCheckboxVal\r\nCheckboxVal 1\r\nCheckboxVal=1\r\n"},
    {"NothingBeforeEqualsIsNoKey", "[KV_hide]\r\n  =1\r\n", std::nullopt, "[KV_hide]\r\n  =1\r\nCheckboxVal=1\r\n"},
    {"AnEmptyValue", "[KV_hide]\r\nCheckboxVal=  \r\n", "", "[KV_hide]\r\nCheckboxVal=1\r\n"},
    {"AHeaderWithSpacesInside", "[ KV_hide\t]\r\nCheckboxVal=0\r\n", "0", "[ KV_hide\t]\r\nCheckboxVal=1\r\n"},
    {"TextAfterAHeaderIsPassedOver", "[KV_hide] x=2\r\nCheckboxVal=0\r\n", "0", "[KV_hide] x=2\r\nCheckboxVal=1\r\n"},
    {"AHeaderWithoutItsBracketIsNoHeader", "[KV_hide\r\nCheckboxVal=0\r\n", std::nullopt,
     "[KV_hide\r\nCheckboxVal=0\r\n[KV_hide]\r\nCheckboxVal=1\r\n"},
    {"NoLineBreakAtTheEnd", "[KV_hide]\r\nCheckboxVal=0", "0", "[KV_hide]\r\nCheckboxVal=1"},
    {"CutOffInAKey", "[KV_hide]\r\nCheckbo", std::nullopt, "[KV_hide]\r\nCheckbo\r\nCheckboxVal=1"},
    {"CutOffInAHeader", "[X]\nx=1\n[KV_hi", std::nullopt, "[X]\nx=1\n[KV_hi\n[KV_hide]\nCheckboxVal=1\n"},
    {"AByteOrderMarkBeforeTheFirstLine", "\xEF\xBB\xBF[KV_hide]\r\nCheckboxVal=0\r\n", "0",
     "\xEF\xBB\xBF[KV_hide]\r\nCheckboxVal=1\r\n"},
    {"AByteOrderMarkBeforeALaterLine", "[KV_hide]\r\n\xEF\xBB\xBF" "CheckboxVal=0\r\n", "0",
     "[KV_hide]\r\nCheckboxVal=1\r\n"},
    {"ANulByteEndsItsLine", "[KV_hide]\r\nOther=1\0CheckboxVal=1\r\n"s, std::nullopt,
     "[KV_hide]\r\nOther=1\0CheckboxVal=1\r\nCheckboxVal=1\r\n"s},
    {"ANulByteEndsAValue", "[KV_hide]\r\nCheckboxVal=0\0junk\r\n[X]\r\n"s, "0",
     "[KV_hide]\r\nCheckboxVal=1\r\n[X]\r\n"},
    // 0x98 is the one byte that Windows-1251 leaves without a character.
    {"BytesWithoutACharacterInOtherLines", "[\x98]\r\nCheckboxVal=\x98\xFF\r\n[KV_hide]\r\nCheckboxVal=0\r\n", "0",
     "[\x98]\r\nCheckboxVal=\x98\xFF\r\n[KV_hide]\r\nCheckboxVal=1\r\n"},
    {"AValueWithAByteWithoutACharacter", "[KV_hide]\r\nCheckboxVal=\x98\xFF\r\n", "\xEF\xBF\xBD" "я",
     "[KV_hide]\r\nCheckboxVal=1\r\n"},
    // A Cyrillic С looks like the Latin C and is another letter.
    {"ACyrillicLetterIsNoLatinOne", "[KV_hide]\r\n\xD1heckboxVal=1\r\n", std::nullopt,
     "[KV_hide]\r\n\xD1heckboxVal=1\r\nCheckboxVal=1\r\n"},
    // A key that is found is written again in the letters the program asks with.
    {"CyrillicNamesWithoutRegardToCase", "[\xCD\xC0\xD1\xD2\xD0\xCE\xC9\xCA\xC8]\r\n\xEA\xEB\xFE\xF7=0\r\n", "0",
     "[\xCD\xC0\xD1\xD2\xD0\xCE\xC9\xCA\xC8]\r\n\xCA\xCB\xDE\xD7=1\r\n", "Настройки", "КЛЮЧ"},
};

class LineTable : public SettingsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTable, ReadsAndWritesAsTheProfileFunctionsDo) {
  const LineCase& c = GetParam();
  writeBytes(iniPath(), c.file);
  settings::IniFile file(iniPath().string());
  EXPECT_EQ(file.readString(c.section, c.key), c.value);
  file.writeString(c.section, c.key, "1");
  EXPECT_EQ(file.readString(c.section, c.key), "1");
  ASSERT_TRUE(file.save(fileSync));
  EXPECT_EQ(readBytes(iniPath()), c.afterWrite);
  EXPECT_EQ(settings::IniFile(iniPath().string()).readString(c.section, c.key), "1");
}

INSTANTIATE_TEST_SUITE_P(Settings, LineTable, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// A file cut off in the middle of the program's sections: what stands before the cut is read,
// the rest reads as its defaults, and the start stores nothing that changes a byte.
TEST_F(SettingsTest, AFileCutOffGivesTheDefaultsAfterTheCutAndLosesNothing) {
  const std::string cut = "[KV_hide]\r\nCheckboxVal=1\r\n[Video_card]\r\nCheckboxVal=3\r\n[KV_COMMUNICATION]\r\nChec";
  writeBytes(iniPath(), cut);
  app::TMainForm& f = start();
  EXPECT_TRUE(f.CheckBox1.checked());
  EXPECT_EQ(f.SavedCardCount, 3);
  EXPECT_FALSE(f.CheckBox4.checked());
  EXPECT_TRUE(desktop.errors.empty());
  EXPECT_EQ(readBytes(iniPath()), cut);
  f.CheckBox4.userClick();
  EXPECT_EQ(readBytes(iniPath()), cut + "\r\nCheckboxVal=1");
}

}  // namespace
}  // namespace settings_test
