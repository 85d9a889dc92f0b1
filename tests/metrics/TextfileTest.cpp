// korvel.prom for the exporters' textfile collectors: the same text as /metrics, in the text
// format's grammar, replaced whole every 5 s, and a folder that refuses leaves the last file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "metrics/Textfile.h"
#include "platform/Diagnostics.h"
#include "platform/fake/FakeEventLoop.h"
#include "support/BuiltModule.h"
#include "support/FileText.h"
#include "support/ProgramRig.h"
#include "support/TextFormat.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unwritable.h"

namespace metrics_test {
namespace {

// Directory entries come in no fixed order, so the result compares reliably only with a list of at
// most one name, as below.
std::vector<std::string> names(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename());
  return out;
}

TEST(Textfile, TheFileHoldsTheExpositionAndIsReplacedEveryFiveSeconds) {
  const std::filesystem::path folder = korvel_test::makeTempDir("korvel-textfile");
  platform::fake::FakeEventLoop loop;
  metrics::SharedSnapshot shared;
  shared.update([](metrics::Snapshot& s) {
    s.version = "3.5.1.0";
    s.gpus = {{0, "RX 6800", 0.97, 71}};
  });
  // The last argument runs the job it is handed on the spot, so the file can be read as soon as
  // write() or an advance of the loop returns.
  metrics::Textfile textfile(builtModule(), shared, loop, folder.string(), [](std::function<void()> w) { w(); });
  textfile.write();
  const std::string first = fileText(folder / "korvel.prom");
  const Exposition e = parseExposition(first);
  EXPECT_EQ(e.errors, std::vector<std::string>{});
  EXPECT_EQ(first, builtModule().exposition(shared.copy())) << "the same text as /metrics";
  EXPECT_EQ(e.value("korvel_gpu_temperature_celsius", {{"adapter", "0"}, {"name", "RX 6800"}}), 71);

  // The old file still holds its inode number while a new one is written beside it, so a rename
  // must change the number, and a rewrite in place would keep it. The 0 stands for a first write
  // that left no file.
  const ino_t before = std::filesystem::exists(folder / "korvel.prom") ? [&] {
    struct stat st{};
    ::stat((folder / "korvel.prom").c_str(), &st);
    return st.st_ino;
  }() : 0;
  shared.update([](metrics::Snapshot& s) { s.gpus.clear(); });
  // One interval of virtual time: this second write comes from the object's own timer, without a
  // call to write().
  loop.advance(metrics::Textfile::kIntervalMs);
  struct stat after{};
  ::stat((folder / "korvel.prom").c_str(), &after);
  EXPECT_NE(after.st_ino, before) << "a new file renamed over the old, not the old one rewritten";
  // With no GPU left the family is expected to stay declared with zero samples; the reader makes a
  // family from a HELP or TYPE line alone.
  EXPECT_EQ(parseExposition(fileText(folder / "korvel.prom")).family("korvel_gpu_temperature_celsius")->samples.size(),
            0u);
  EXPECT_EQ(names(folder), std::vector<std::string>{"korvel.prom"}) << "no temporary file left behind";
  std::filesystem::remove_all(folder);
}

TEST(Textfile, AFolderThatRefusesKeepsTheLastFileAndIsSaidOnce) {
  const std::filesystem::path folder = korvel_test::makeTempDir("korvel-textfile");
  platform::fake::FakeEventLoop loop;
  metrics::SharedSnapshot shared;
  // Declared before textfile, so the sink is in place for its first write and goes away only after
  // textfile has been destroyed.
  Warnings warnings;
  metrics::Textfile textfile(builtModule(), shared, loop, folder.string(), [](std::function<void()> w) { w(); });
  textfile.write();
  const std::string kept = fileText(folder / "korvel.prom");
  if (!korvel_test::makeUnwritable(folder)) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "this file system cannot refuse writes";
  }
  // The snapshot changes so that a write that got through could show as a text different from
  // kept.
  shared.update([](metrics::Snapshot& s) { s.heartbeats = 99; });
  loop.advance(3 * metrics::Textfile::kIntervalMs);
  // remove_all at the end has to delete entries, which needs a writable folder.
  korvel_test::makeWritable(folder);
  EXPECT_EQ(fileText(folder / "korvel.prom"), kept);
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_EQ(warnings.lines[0].rfind("metrics textfile: cannot write " + (folder / "korvel.prom").string() + ": ", 0), 0u)
      << warnings.lines[0];

  const std::filesystem::path missing = folder / "gone";
  // A fresh object with another path warns for itself, so the total below goes from 1 to 2.
  metrics::Textfile nowhere(builtModule(), shared, loop, missing.string(), [](std::function<void()> w) { w(); });
  nowhere.write();
  EXPECT_EQ(warnings.lines.size(), 2u) << "a missing folder is said, not a crash";
  std::filesystem::remove_all(folder);
}

// A korvel.prom that someone made a link to another file: the link is replaced by the program's own
// file, and the file it pointed at keeps its bytes.
TEST(Textfile, ALinkInTheFilesPlaceIsReplacedNotFollowed) {
  const std::filesystem::path folder = korvel_test::makeTempDir("korvel-textfile");
  const std::filesystem::path other = folder / "other";
  std::ofstream(other) << "kept\n";
  std::filesystem::create_symlink(other, folder / "korvel.prom");
  platform::fake::FakeEventLoop loop;
  metrics::SharedSnapshot shared;
  metrics::Textfile textfile(builtModule(), shared, loop, folder.string(), [](std::function<void()> w) { w(); });
  textfile.write();
  EXPECT_EQ(fileText(other), "kept\n");
  // is_symlink looks at the entry itself; fileText would follow a link, so the next check alone
  // cannot tell the two apart.
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "korvel.prom"));
  EXPECT_EQ(parseExposition(fileText(folder / "korvel.prom")).errors, std::vector<std::string>{});
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace metrics_test
