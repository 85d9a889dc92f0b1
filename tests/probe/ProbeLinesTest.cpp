#include "watch/ProbeLines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct GeneralCase {
  double value;
  const char* separator;
  const char* text;
};

class GeneralFormat : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralFormat, ShortestFormWithTheLocaleSeparator) {
  EXPECT_EQ(watch::formatGeneral(GetParam().value, GetParam().separator), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, GeneralFormat,
    ::testing::Values(GeneralCase{15.5, ",", "15,5"}, GeneralCase{15.5, ".", "15.5"}, GeneralCase{0, ",", "0"},
                      GeneralCase{16, ",", "16"}, GeneralCase{504.5, ",", "504,5"},
                      GeneralCase{0.1 + 0.2, ",", "0,3"},  // 15 digits hide the binary tail
                      GeneralCase{2147483647.5, ",", "2147483647,5"},
                      GeneralCase{123456789012345.6, ".", "123456789012346"},
                      GeneralCase{1e15, ",", "1E15"}, GeneralCase{0.0001, ",", "0,0001"}, GeneralCase{0.00001, ",", "1E-5"},
                      GeneralCase{1.5e-7, ",", "1,5E-7"}));

// The window's toolkit sets the user's locale for the whole process: a Russian one prints a comma
// of its own, which must not reach the line beside the separator asked for.
TEST(GeneralFormatUnderALocale, OnlyTheSeparatorAskedForIsWritten) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // The name as glibc and as Windows' C library know it.
  if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "Russian_Russia.1251"))
    GTEST_SKIP() << "no Russian locale on this machine";
  const std::string dot = watch::formatGeneral(15.5, ".");
  const std::string comma = watch::formatGeneral(1.5e-7, ",");
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(dot, "15.5");
  EXPECT_EQ(comma, "1,5E-7");
}

}  // namespace
