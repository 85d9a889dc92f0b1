// The program entry: the refusal of a second instance and the order of the windows.
#include <gtest/gtest.h>

#include "app/Options.h"
#include "app/Program.h"
#include "platform/fake/FakeSessionEnd.h"
#include "tests/support/FakePlatform.h"

namespace {

struct Rig : korvel_test::FakePlatform {
  app::Services services{makeServices()};
};

TEST(ProgramStart, SecondInstanceShowsOnlyTheBoxAndCreatesNothing) {
  Rig rig;
  rig.instance.running = true;
  app::Program program(rig.services);
  EXPECT_FALSE(program.start());
  ASSERT_EQ(rig.desktop.boxes.size(), 1u);
  EXPECT_EQ(rig.desktop.boxes[0].text, "Программа уже запущена");
  EXPECT_EQ(rig.desktop.boxes[0].caption, "Информация");
  EXPECT_EQ(rig.desktop.boxes[0].icon, platform::BoxIcon::Information);
  EXPECT_EQ(rig.desktop.boxes[0].buttons, platform::BoxButtons::Ok);
  EXPECT_EQ(program.MainForm(), nullptr);
  EXPECT_EQ(program.HID(), nullptr);
  EXPECT_EQ(program.Tool(), nullptr);
}

// The refusal box waits for its OK; an end of the session announced meanwhile ends the program
// (the loop is told to quit, so the box closes and the process ends).
TEST(ProgramStart, AnEndAnnouncedWhileTheRefusalBoxIsOpenEndsTheProgram) {
  Rig rig;
  platform::fake::FakeSessionEnd sessionEnd;
  rig.services.sessionEnd = &sessionEnd;
  rig.instance.running = true;
  rig.desktop.onMessageBox = [&](const platform::MessageBoxRequest&) {
    sessionEnd.announce("SIGTERM");
    return platform::BoxAnswer::Ok;
  };
  app::Program program(rig.services);
  EXPECT_FALSE(program.start());
  EXPECT_TRUE(rig.loop.quitting());
}

TEST(ProgramStart, FirstDiscoveryPassRunsFromTheLoopAfterAllThreeWindowsExist) {
  Rig rig;
  app::Program program(rig.services);
  ASSERT_TRUE(program.start());
  app::TMainForm& main = *program.MainForm();
  EXPECT_EQ(main.Label3.caption(), "3.5.1.0");
  EXPECT_FALSE(main.form.closeCommand());
  EXPECT_TRUE(main.StatisticsQueryPending);
  EXPECT_EQ(main.HID, program.HID());
  EXPECT_EQ(main.Tool, program.Tool());
  // Nothing of the first pass has run yet: the tray still shows its own picture.
  EXPECT_EQ(main.JvTrayIcon1.imageIndex(), 2);
  rig.loop.drain();
  // The pass has run from the loop and put the window into its unlinked look.
  EXPECT_EQ(main.JvTrayIcon1.imageIndex(), 0);
  EXPECT_FALSE(main.DeviceLinked);
  EXPECT_TRUE(rig.desktop.boxes.empty());
}

TEST(Options, EveryOptionAndTheErrors) {
  const app::Options o = app::parseOptions({"--simulate", "--trace", "--headless", "--ping", "127.0.0.1"});
  EXPECT_TRUE(o.simulate && o.trace && o.headless);
  EXPECT_EQ(o.ping, "127.0.0.1");
  EXPECT_TRUE(o.error.empty());
  EXPECT_EQ(app::parseOptions({"--ping=::1"}).ping, "::1");
  EXPECT_FALSE(app::parseOptions({"--ping"}).error.empty());
  EXPECT_FALSE(app::parseOptions({"--ping="}).error.empty());
  EXPECT_FALSE(app::parseOptions({"--bogus"}).error.empty());
  EXPECT_TRUE(app::parseOptions({"-h"}).help);
  EXPECT_TRUE(app::parseOptions({"--version"}).version);
  const app::Options m = app::parseOptions({"--metrics", "9100", "--metrics-probe-host"});
  EXPECT_EQ(m.metrics, "9100");
  EXPECT_TRUE(m.metricsProbeHost && m.error.empty());
  EXPECT_EQ(app::parseOptions({"--metrics=0.0.0.0:9100"}).metrics, "0.0.0.0:9100");
  EXPECT_FALSE(app::parseOptions({"--metrics"}).error.empty());
  EXPECT_NE(app::parseOptions({"--metrics=server:9100"}).error.find("--metrics"), std::string::npos);
  // The simulated watchdog's stored resets: a number of them, and the simulation with it.
  const app::Options r = app::parseOptions({"--simulate-resets", "10000"});
  EXPECT_TRUE(r.simulate && r.error.empty());
  EXPECT_EQ(r.simulatedResets, 10000);
  EXPECT_EQ(app::parseOptions({"--simulate-resets=0"}).simulatedResets, 0);
  EXPECT_FALSE(app::parseOptions({"--simulate"}).simulatedResets);
  for (const char* bad : {"-1", "100001", "12x", ""})
    EXPECT_NE(app::parseOptions({"--simulate-resets", bad}).error.find("--simulate-resets"), std::string::npos) << bad;
  EXPECT_FALSE(app::parseOptions({"--simulate-resets"}).error.empty());
  EXPECT_EQ(app::parseOptions({"--metrics-textfile", "/var/lib/prom"}).metricsTextfile, "/var/lib/prom");
  EXPECT_EQ(app::parseOptions({"--metrics-textfile=/x"}).metricsTextfile, "/x");
  EXPECT_FALSE(app::parseOptions({"--metrics-textfile"}).error.empty());
  EXPECT_FALSE(app::parseOptions({"--metrics-textfile", "/x"}).metrics);
}

}  // namespace
