// The program's own GUID text against ole32's, which the program no longer loads: the same text
// for every GUID, the same GUID back from every text ole32 takes in that form, and nothing from a
// text that is not one.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <devguid.h>
#include <objbase.h>

#include <string>

#include "platform/windows/GuidText.h"
#include "platform/windows/Wide.h"

namespace pw = platform::windows;

namespace {

std::string ole32Text(const GUID& guid) {
  wchar_t text[40];
  const int n = StringFromGUID2(guid, text, 40);
  return pw::narrow(std::wstring_view(text, static_cast<size_t>(n - 1)));
}

TEST(GuidText, IsOle32sTextAndReadsBackToTheSameGuid) {
  const GUID guids[] = {GUID_DEVCLASS_DISPLAY, GUID_DEVCLASS_HIDCLASS, GUID{},
                        GUID{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                        GUID{0x0000000A, 0x00B0, 0x0C00, {0x01, 0x20, 0x03, 0x40, 0x05, 0x60, 0x07, 0x80}}};
  for (const GUID& guid : guids) {
    const std::string text = pw::guidText(guid);
    EXPECT_EQ(text, ole32Text(guid));
    const auto back = pw::guidFromText(text);
    ASSERT_TRUE(back) << text;
    EXPECT_TRUE(IsEqualGUID(*back, guid)) << text;
  }
}

TEST(GuidText, ReadsSmallLettersAsOle32Does) {
  const std::string text = "{4d36e968-e325-11ce-bfc1-08002be10318}";
  GUID ole32{};
  std::wstring wide = pw::widen(text);
  ASSERT_EQ(CLSIDFromString(wide.data(), &ole32), NOERROR);
  const auto ours = pw::guidFromText(text);
  ASSERT_TRUE(ours);
  EXPECT_TRUE(IsEqualGUID(*ours, ole32));
  EXPECT_TRUE(IsEqualGUID(*ours, GUID_DEVCLASS_DISPLAY));
}

TEST(GuidText, AnythingButTheBracedFormIsNoGuid) {
  for (const char* text : {"", "{}", "4D36E968-E325-11CE-BFC1-08002BE10318", "{4D36E968-E325-11CE-BFC1-08002BE10318",
                           "{4D36E968-E325-11CE-BFC1-08002BE103180}", "{4D36E968-E325-11CE-BFC1-08002BE1031G}",
                           "{4D36E968E-325-11CE-BFC1-08002BE10318}", "{4D36E968-E325-11CE-BFC1_08002BE10318}",
                           "(4D36E968-E325-11CE-BFC1-08002BE10318)", "{4D36E968-E325-11CE-BFC1-08002BE1031 }"})
    EXPECT_FALSE(pw::guidFromText(text)) << text;
}

}  // namespace
