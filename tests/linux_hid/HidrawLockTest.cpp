// One program at a time on a hidraw node: the backend's open locks the node, a second open is
// refused as held elsewhere and names the holder from the kernel's lock table, and the node is
// free again once the holder lets go.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../hid_descriptor/ReportDescriptors.h"
#include "HidTestbed.h"
#include "platform/linux/FlockHolder.h"
#include "platform/linux/UdevHidBackend.h"

namespace {

using namespace hidtest;
using platform::HidOpened;
using Status = platform::HidOpened::Status;

std::string ownUser() {
  const passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : std::to_string(getuid());
}

class HidrawLockTest : public testing::Test {
 protected:
  HidTestbed bed;
  platform::linux_::UdevHidBackend backend;
};

TEST_F(HidrawLockTest, SecondOpenIsRefusedAsHeldNamingTheHolderAndSucceedsOnceItLetsGo) {
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", descriptors::Watchdog);
  const auto keyboard = bed.plugUsb(1, "USB Keyboard", "", descriptors::BootKeyboard);
  HidOpened first = backend.open(watchdog.hidraw);
  ASSERT_EQ(first.status, Status::Opened);

  // Another open description is another program to the lock, in this process as in any other.
  HidOpened second = backend.open(watchdog.hidraw);
  EXPECT_EQ(second.status, Status::HeldElsewhere);
  EXPECT_EQ(second.handle, nullptr);
  EXPECT_EQ(second.holder.pid, getpid());
  EXPECT_EQ(second.holder.user, ownUser());
  // The lock is the node's: another device opens as ever.
  EXPECT_EQ(backend.open(keyboard.hidraw).status, Status::Opened);

  // Nothing of the refused open reached the device.
  const int device = bed.deviceEnd(watchdog);
  const Bytes frame{0, 19, 47};
  ASSERT_EQ(first.handle->write(frame.data(), frame.size()), 3);
  EXPECT_EQ(readExactly(device, 4, 300), frame);

  first.handle.reset();
  EXPECT_EQ(backend.open(watchdog.hidraw).status, Status::Opened);
}

// The kernel's lock table as /proc/locks prints it: device numbers in hex, the inode in decimal.
TEST(FlockHolderPid, FindsTheFlockOfTheFileAndNothingElse) {
  const dev_t dev = makedev(0, 5);
  const ino_t ino = 517;
  struct Case {
    const char* name;
    const char* locks;
    std::optional<long> pid;
  };
  const Case cases[] = {
      {"its flock", "1: FLOCK  ADVISORY  WRITE 1234 00:05:517 0 EOF\n", 1234},
      {"among others", "1: POSIX  ADVISORY  WRITE 99 00:05:517 0 EOF\n2: FLOCK  ADVISORY  WRITE 98 00:05:516 0 EOF\n"
                       "3: FLOCK  ADVISORY  WRITE 1234 00:05:517 0 EOF\n",
       1234},
      {"a waiter holds nothing", "1: -> FLOCK  ADVISORY  WRITE 77 00:05:517 0 EOF\n", std::nullopt},
      {"POSIX locks do not keep flock out", "1: POSIX  ADVISORY  WRITE 55 00:05:517 0 EOF\n", std::nullopt},
      {"OFD locks have no pid", "1: OFDLCK ADVISORY  WRITE -1 00:05:517 0 EOF\n", std::nullopt},
      {"another device's inode", "1: FLOCK  ADVISORY  WRITE 1234 00:06:517 0 EOF\n", std::nullopt},
      {"another inode", "1: FLOCK  ADVISORY  WRITE 1234 00:05:5170 0 EOF\n", std::nullopt},
      {"a process of another pid namespace", "1: FLOCK  ADVISORY  WRITE 0 00:05:517 0 EOF\n", std::nullopt},
      {"no newline at the end", "1: FLOCK  ADVISORY  WRITE 8 00:05:517 0 EOF", 8},
      {"broken lines", "1:\n1: FLOCK\n1: FLOCK ADVISORY WRITE x 00:05:517\n1: FLOCK ADVISORY WRITE 3 05:517\n",
       std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::linux_::flockHolderPid(c.locks, dev, ino), c.pid) << c.name;
  // Major and minor numbers above 9 are hex.
  EXPECT_EQ(platform::linux_::flockHolderPid("1: FLOCK  ADVISORY  WRITE 7 fd:1a:3 0 EOF\n", makedev(253, 26), 3), 7);
}

TEST(FlockHolderPid, RealUidIsTheFirstNumberOfTheUidLine) {
  EXPECT_EQ(platform::linux_::realUidFromStatus("Name:\tkorvel\nUid:\t1001\t0\t0\t0\nGid:\t5\n"), 1001u);
  EXPECT_EQ(platform::linux_::realUidFromStatus("Name:\tkorvel\n"), std::nullopt);
  EXPECT_EQ(platform::linux_::realUidFromStatus("Uid:\tx\n"), std::nullopt);
}

// Where /proc tells the pid but not the process (a service that sees only its own processes),
// the holder is the pid alone; a user without a name is its number.
TEST(FlockHolderOf, TellsWhatTheProcFilesTell) {
  const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / ("proc-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  const std::filesystem::path file = root / "node";
  std::ofstream(file).put('x');
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  char id[64];
  snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev), static_cast<unsigned long>(st.st_ino));
  std::ofstream(root / "locks") << "1: FLOCK  ADVISORY  WRITE 4321 " << id << " 0 EOF\n";

  EXPECT_EQ(platform::linux_::flockHolderOf(fd, root.string()), (platform::HidHolder{4321, std::nullopt}));
  std::filesystem::create_directories(root / "4321");
  std::ofstream(root / "4321" / "status") << "Name:\tx\nUid:\t4000000000\t0\t0\t0\n";
  EXPECT_EQ(platform::linux_::flockHolderOf(fd, root.string()), (platform::HidHolder{4321, "4000000000"}));
  std::ofstream(root / "4321" / "status") << "Name:\tx\nUid:\t0\t0\t0\t0\n";
  EXPECT_EQ(platform::linux_::flockHolderOf(fd, root.string()), (platform::HidHolder{4321, "root"}));
  std::filesystem::remove(root / "locks");
  EXPECT_EQ(platform::linux_::flockHolderOf(fd, root.string()), platform::HidHolder{});
  close(fd);
  std::filesystem::remove_all(root);
}

}  // namespace
