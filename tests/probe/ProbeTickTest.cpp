// The probe tick, Ping and the host list's buttons, with the fake echo client.
#include <gtest/gtest.h>

#include "ProbeFixture.h"
#include "watch/PresetHosts.h"

namespace probe_test {
namespace {

using platform::EchoStatus;

TEST_F(ProbeTest, AtStartNothingIsSelectedAndNoProbeRuns) {
  ASSERT_EQ(form.ComboBox1.itemIndex(), -1);
  ASSERT_EQ(form.ComboBox1.count(), 7);
  EXPECT_EQ(form.ComboBox1.item(0), "Выключен");
  loop.advance(9000);
  EXPECT_TRUE(echo.hosts.empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(ProbeTest, OffSendsNothing) {
  choose(0);
  loop.advance(9000);
  EXPECT_TRUE(echo.hosts.empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(ProbeTest, SuccessLineCharacterForCharacter) {
  choose(indexOf("8.8.8.8"));
  echo.results = {reply(15), reply(16)};
  clock.time = {2024, 12, 21, 10, 30, 0};
  loop.advance(3000);
  EXPECT_EQ(echo.hosts, (std::vector<std::string>{"8.8.8.8", "8.8.8.8"}));
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], "8.8.8.8 15.5 mc [ 10:30 ] 21/12/24");
}

TEST_F(ProbeTest, EachProbeSendsItsEchoesThroughOneClientOfItsOwn) {
  choose(indexOf("ya.ru"));
  loop.advance(6000);
  EXPECT_EQ(echo.probeClients, 2);
  EXPECT_EQ(echo.hosts.size(), 4u);
}

TEST_F(ProbeTest, RussianLocaleWritesTheAverageWithAComma) {
  clock.decimal = ",";
  choose(indexOf("8.8.8.8"));
  echo.results = {reply(15), reply(16)};
  loop.advance(3000);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], "8.8.8.8 15,5 mc [ 10:30 ] 21/12/24");
}

TEST_F(ProbeTest, NumbersWithoutLeadingZerosAndTheYearLess2000) {
  clock.time = {2005, 3, 7, 9, 5, 0};
  choose(indexOf("8.8.8.8"));
  echo.results = {reply(0), reply(0), timeout()};
  loop.advance(6000);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1], "8.8.8.8 0 mc [ 9:5 ] 7/3/5");
  // Newest first; the host runs straight into the hour, the time has no opening bracket.
  EXPECT_EQ(lines()[0], " Нет доступа 8.8.8.89:5 ] 7/3/5");
}

TEST_F(ProbeTest, FailureLineCharacterForCharacter) {
  choose(indexOf("ya.ru"));
  loop.advance(3000);  // no results set: both echoes time out
  EXPECT_EQ(echo.hosts.size(), 2u);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], " Нет доступа ya.ru10:30 ] 21/12/24");
}

TEST_F(ProbeTest, OneOfTwoEchoesLostIsAFailure) {
  const std::vector<std::vector<platform::EchoResult>> cases = {
      {reply(10), timeout()}, {timeout(), reply(10)}, {reply(10), unreachable()}};
  choose(indexOf("1.1.1.1"));
  for (const auto& results : cases) {
    echo.results.assign(results.begin(), results.end());
    loop.advance(3000);
    EXPECT_EQ(lines().front(), " Нет доступа 1.1.1.110:30 ] 21/12/24");
  }
  EXPECT_EQ(echo.hosts.size(), 6u);
}

TEST_F(ProbeTest, AnErrorEndsThePingAtOnce) {
  echo.results = {sendError(), reply(10)};
  double average = -1;
  EXPECT_FALSE(form.Ping("host.invalid", 2, average));
  EXPECT_EQ(echo.hosts.size(), 1u);
  EXPECT_EQ(average, 0);

  choose(indexOf("google.com"));
  echo.results = {sendError()};
  loop.advance(3000);
  EXPECT_EQ(echo.hosts.size(), 2u);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], " Нет доступа google.com10:30 ] 21/12/24");
}

TEST_F(ProbeTest, TheAverageIncludesUnansweredEchoes) {
  echo.results = {reply(10), timeout()};
  double average = 0;
  EXPECT_FALSE(form.Ping("9.9.9.9", 2, average));
  EXPECT_DOUBLE_EQ(average, (10 + 999) / 2.0);

  echo.results = {reply(3), reply(4), reply(8)};
  EXPECT_TRUE(form.Ping("9.9.9.9", 3, average));
  EXPECT_DOUBLE_EQ(average, 5);

  EXPECT_TRUE(form.Ping("9.9.9.9", 0, average));
  EXPECT_EQ(average, 0);
  EXPECT_EQ(echo.hosts.size(), 5u);
}

TEST_F(ProbeTest, TheLineNamesTheHostSelectedAfterTheEchoes) {
  choose(indexOf("8.8.8.8"));
  echo.results = {reply(20), reply(20)};
  bool picked = false;
  echo.onPoll = [&](int) {
    if (!picked) loop.post([this] { choose(indexOf("1.1.1.1")); });
    picked = true;
  };
  loop.advance(3000);
  EXPECT_EQ(echo.hosts, (std::vector<std::string>{"8.8.8.8", "8.8.8.8"}));
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], "1.1.1.1 20 mc [ 10:30 ] 21/12/24");
}

TEST_F(ProbeTest, AddingAnEmptyTextOrAHostAlreadyListedChangesNothing) {
  choose(2);
  for (const char* text : {"", "GOOGLE.COM", "Ya.Ru", "выключен"}) {
    form.Edit1.userSetText(text);
    const std::vector<std::string> before = form.ComboBox1.items();
    form.BitBtn1.userClick();
    EXPECT_EQ(form.ComboBox1.items(), before) << text;
  }
  form.Edit1.userSetText("Сервер");
  form.BitBtn1.userClick();
  form.Edit1.userSetText("сЕРВЕР");
  form.BitBtn1.userClick();
  EXPECT_EQ(form.ComboBox1.count(), 8);
  EXPECT_EQ(form.ComboBox1.item(7), "Сервер");
  EXPECT_EQ(form.ComboBox1.itemIndex(), 2);
}

TEST_F(ProbeTest, AddingAppendsTheTextAsTypedAndKeepsSelectionAndEdit) {
  choose(3);
  form.Edit1.userSetText(" ya.ru ");  // not trimmed: another text than "ya.ru"
  form.BitBtn1.userClick();
  ASSERT_EQ(form.ComboBox1.count(), 8);
  EXPECT_EQ(form.ComboBox1.item(7), " ya.ru ");
  EXPECT_EQ(form.ComboBox1.itemIndex(), 3);
  EXPECT_EQ(form.Edit1.text(), " ya.ru ");
}

TEST_F(ProbeTest, DeletingWhileOffOrWithNothingSelectedChangesNothing) {
  const std::vector<std::string> before = form.ComboBox1.items();
  form.BitBtn4.userClick();
  EXPECT_EQ(form.ComboBox1.itemIndex(), -1);
  choose(0);
  form.BitBtn4.userClick();
  EXPECT_EQ(form.ComboBox1.items(), before);
  EXPECT_EQ(form.ComboBox1.itemIndex(), 0);
}

TEST_F(ProbeTest, DeletingAPresetHostSelectsOffAndStopsTheProbe) {
  const int index = indexOf(watch::kPresetHosts[1]);
  choose(index);
  form.BitBtn4.userClick();
  EXPECT_EQ(indexOf(watch::kPresetHosts[1]), -1);
  EXPECT_EQ(form.ComboBox1.count(), 6);
  EXPECT_EQ(form.ComboBox1.itemIndex(), 0);
  loop.advance(3000);
  EXPECT_TRUE(echo.hosts.empty());
  EXPECT_TRUE(lines().empty());
}

// Time now passes while an echo is out: the probe waits on the loop's virtual time.
class ProbeWaitTest : public ProbeTest {
 protected:
  ProbeWaitTest() {
    echo.loop = &loop;
    // The link tick as the window wires it, with the time of each tick noted.
    form.Timer1 = loop.createTimer(500, [this] {
      linkTicks.push_back(loop.nowMs());
      form.Timer1Timer();
    });
  }
  std::vector<int64_t> linkTicks;
};

TEST_F(ProbeWaitTest, LinkTickKeepsItsPeriodWhileAHostDoesNotAnswer) {
  choose(indexOf("9.9.9.9"));
  loop.advance(2999);
  linkTicks.clear();
  loop.advance(1);  // the probe tick: two echoes time out, 999 ms each
  ASSERT_GE(loop.nowMs(), 3000 + 2 * 999);
  std::vector<int64_t> every500;
  for (int64_t t = 3000; t <= loop.nowMs(); t += 500) every500.push_back(t);
  EXPECT_EQ(linkTicks, every500);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], " Нет доступа 9.9.9.910:30 ] 21/12/24");
}

TEST_F(ProbeWaitTest, AProbeLongerThanItsPeriodDropsTheProbeDueMeanwhile) {
  choose(indexOf("8.8.8.8"));
  // The first probe takes 4 s: its tick due at 6000 falls while it still waits, and is dropped;
  // the next probe comes at 9000, on the period's grid, and its two echoes time out.
  echo.results = {reply(2000), reply(2000), timeout(), timeout()};
  std::vector<int64_t> sentAt;
  echo.onPoll = [&](int) {
    if (sentAt.size() < echo.hosts.size()) sentAt.push_back(loop.nowMs());
  };
  loop.advance(3000);
  EXPECT_EQ(loop.nowMs(), 7000);
  EXPECT_EQ(sentAt, (std::vector<int64_t>{3000, 5000}));
  loop.advance(1999);
  EXPECT_EQ(sentAt.size(), 2u);
  loop.advance(1);
  EXPECT_EQ(sentAt, (std::vector<int64_t>{3000, 5000, 9000, 10000}));
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], " Нет доступа 8.8.8.810:30 ] 21/12/24");
  EXPECT_EQ(lines()[1], "8.8.8.8 2000 mc [ 10:30 ] 21/12/24");
}

TEST_F(ProbeWaitTest, AProbeCutShortByTheEndOfTheProgramAddsNoLine) {
  choose(indexOf("9.9.9.9"));
  echo.onPoll = [this](int) { loop.quit(); };
  loop.advance(3000);
  EXPECT_EQ(echo.hosts.size(), 1u);
  EXPECT_TRUE(lines().empty());
}

TEST_F(ProbeWaitTest, AnAnswerEndsTheWaitWithoutWaitingForTheTimeout) {
  echo.results = {reply(30), reply(40)};
  double average = 0;
  const int64_t start = loop.nowMs();
  EXPECT_TRUE(form.Ping("8.8.8.8", 2, average));
  EXPECT_LT(loop.nowMs() - start, 200);
  EXPECT_DOUBLE_EQ(average, 35);
}

TEST_F(ProbeWaitTest, TheProgramEndingStopsTheWait) {
  loop.post([this] { loop.quit(); });
  double average = -1;
  EXPECT_FALSE(form.Ping("9.9.9.9", 2, average));
  EXPECT_LT(loop.nowMs(), 999);
  EXPECT_EQ(echo.hosts.size(), 1u);
  EXPECT_EQ(average, 0);
}

}  // namespace
}  // namespace probe_test
