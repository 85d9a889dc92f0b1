#include "SettingsFixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/Text.h"

namespace settings_test {
namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {
bool setImmutable(const fs::path& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

// Whether a write into `path` (a file, or a new file in a folder) is refused.
bool refusesWrites(const fs::path& path) {
  const fs::path probe = fs::is_directory(path) ? path / "probe" : path;
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  close(fd);
  if (probe != path) unlink(probe.c_str());
  return false;
}
}  // namespace

bool makeUnwritable(const fs::path& path) {
  std::error_code ec;
  if (geteuid() == 0)
    setImmutable(path, true);
  else
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  return refusesWrites(path);
}

void makeWritable(const fs::path& path) {
  std::error_code ec;
  setImmutable(path, false);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
}

SettingsTest::SettingsTest() {
  std::string pattern = (fs::temp_directory_path() / "korvel-settings-XXXXXX").string();
  root = mkdtemp(pattern.data());
  process.dir = (root / "korvel").string();
  fs::create_directories(process.dir);
  process.exe = "/opt/korvel/korvel";
}

SettingsTest::~SettingsTest() {
  program.reset();
  std::error_code ec;
  makeWritable(root);
  for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) makeWritable(it->path());
  fs::remove_all(root, ec);
}

app::TMainForm& SettingsTest::start() {
  program.reset();
  program = std::make_unique<app::Program>(services);
  EXPECT_TRUE(program->start());
  return *program->MainForm();
}

std::string SettingsTest::cp1251(const std::string& utf8) { return platform::utf8ToCp1251(utf8); }

}  // namespace settings_test
