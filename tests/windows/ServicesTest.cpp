// The Windows services against Wine's real ones. No test reboots: the reboot goes to a seam.
#include <gtest/gtest.h>
#include <winsock2.h>
// After the socket header:
#include <iphlpapi.h>
#include <icmpapi.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "app/Program.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/windows/DeviceChangeNotifier.h"
#include "platform/windows/EndSessionMessages.h"
#include "platform/windows/HidDllBackend.h"
#include "platform/windows/IcmpEchoClient.h"
#include "platform/windows/LocaleClock.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/ModuleProcessInfo.h"
#include "platform/windows/MutexInstance.h"
#include "platform/windows/RunKeyAutostart.h"
#include "platform/windows/SetupApiDeviceClasses.h"
#include "platform/windows/ShutdownReboot.h"
#include "platform/windows/Wide.h"
#include "tests/support/FakePlatform.h"

namespace {
namespace fs = std::filesystem;
namespace pw = platform::windows;

std::wstring uniqueName(const wchar_t* prefix) {
  return prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(std::random_device()());
}

// The build's path of a program as Windows names it (Wine shows the Unix root as drive Z:).
std::wstring windowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return pw::widen(path);
}

// Starts a helper program of the build with its arguments and gives its process.
PROCESS_INFORMATION startHelper(const char* program, const std::wstring& args) {
  std::wstring command = L"\"" + windowsPath(program) + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  return pi;
}

// Starts the instance probe and gives its process.
PROCESS_INFORMATION startProbe(const std::wstring& mutexName, int holdMs) {
  return startHelper(KORVEL_INSTANCE_PROBE, mutexName + L" " + std::to_wstring(holdMs));
}

DWORD exitCodeOf(PROCESS_INFORMATION pi) {
  WaitForSingleObject(pi.hProcess, 20000);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return code;
}

TEST(MutexInstance, ASecondProcessIsRefusedWhileTheFirstRunsAndOneAfterItIsNot) {
  const std::wstring name = uniqueName(L"KorvelTest-");
  const PROCESS_INFORMATION first = startProbe(name, 1500);
  Sleep(500);  // the first one holds the mutex by now
  EXPECT_EQ(exitCodeOf(startProbe(name, 0)), 1u);
  EXPECT_EQ(exitCodeOf(first), 0u);
  EXPECT_EQ(exitCodeOf(startProbe(name, 0)), 0u);  // the mutex went with its process
}

TEST(MutexInstance, TheProgramsOwnNameHasNoNamespacePrefix) {
  pw::MutexInstance instance;
  // This process is no instance of the program; it may hold the mutex itself now.
  instance.isAlreadyRunning();
  const HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, L"Korvel");
  EXPECT_NE(opened, nullptr);
  if (opened) CloseHandle(opened);
}

// The Run key of a test of its own under HKCU, so that a session of Wine never starts anything.
class RunKey : public ::testing::Test {
 protected:
  void SetUp() override {
    key = L"Software\\KorvelTest\\" + uniqueName(L"Run-");
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()); }
  std::optional<std::wstring> value(const std::wstring& name) const {
    wchar_t data[2048];
    DWORD size = sizeof data, type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS)
      return std::nullopt;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return std::wstring(data);
  }
  std::wstring key;
};

TEST_F(RunKey, TheValueIsTheQuotedPathAndGoesAgainWhenRemoved) {
  pw::RunKeyAutostart autostart(key.c_str());
  const std::string exe = "C:\\Program Files\\Корвел\\korvel.exe";
  autostart.setAutostart(exe, true, exe);
  EXPECT_EQ(value(pw::widen(exe)), L"\"" + pw::widen(exe) + L"\"");
  autostart.setAutostart(exe, false, exe);
  EXPECT_EQ(value(pw::widen(exe)), std::nullopt);
}

TEST_F(RunKey, TheProgramNamesTheValueByItsPathCutTo255Characters) {
  korvel_test::FakePlatform p;
  pw::RunKeyAutostart autostart(key.c_str());
  const fs::path dir = fs::temp_directory_path() / uniqueName(L"korvel-run-");
  fs::create_directories(dir);
  p.process.dir = platform::utf8FromPath(dir);
  p.process.exe = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\korvel.exe";
  app::Services services = p.makeServices({.autostart = &autostart});
  app::Program program(services);
  ASSERT_TRUE(program.start());
  program.MainForm()->CheckBox2.userClick();
  const std::wstring path = pw::widen(p.process.exe);
  EXPECT_EQ(value(path.substr(0, 255)), L"\"" + path + L"\"");
  program.MainForm()->CheckBox2.userClick();
  EXPECT_EQ(value(path.substr(0, 255)), std::nullopt);
  fs::remove_all(dir);
}

TEST_F(RunKey, AMissingKeyIsNotCreated) {
  const std::wstring missing = key + L"\\Missing";
  pw::RunKeyAutostart autostart(missing.c_str());
  autostart.setAutostart("C:\\korvel.exe", true, "C:\\korvel.exe");
  HKEY h = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, missing.c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SettingsFile, KVIniLivesNextToTheExecutableInWindows1251) {
  pw::ModuleProcessInfo process;
  const fs::path exe = platform::pathFromUtf8(process.executablePath());
  ASSERT_TRUE(fs::exists(exe));
  EXPECT_EQ(platform::pathFromUtf8(process.settingsDir()), exe.parent_path());

  korvel_test::FakePlatform p;
  const fs::path dir = fs::temp_directory_path() / uniqueName(L"Корвел ");  // a folder beyond the ANSI code page too
  fs::create_directories(dir);
  p.process.dir = platform::utf8FromPath(dir);
  auto services = p.makeServices();
  {
    app::Program program(services);
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.MainForm()->SettingsPath, platform::utf8FromPath(dir / L"KV.ini"));
    program.MainForm()->CheckBox7.userClick();
  }
  EXPECT_EQ(readBytes(dir / L"KV.ini"), "[Message_KV_Correct]\r\nCheckboxVal=1\r\n");
  std::ofstream(dir / L"KV.ini", std::ios::binary | std::ios::app) << platform::utf8ToCp1251("[Своё]\r\nключ=значение\r\n");
  {
    app::Program program(services);
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(program.MainForm()->CheckBox7.checked());
    program.MainForm()->CheckBox1.userClick();
  }
  const std::string bytes = readBytes(dir / L"KV.ini");
  EXPECT_NE(bytes.find(platform::utf8ToCp1251("[Своё]\r\nключ=значение\r\n")), std::string::npos);
  EXPECT_NE(bytes.find("[KV_hide]\r\nCheckboxVal=1"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // nothing left beside it
  fs::remove_all(dir);
}

TEST(SettingsFile, AFolderThatCannotBeWrittenGivesTheErrorBox) {
  korvel_test::FakePlatform p;
  // A drive that does not exist: nothing can be written there, by anybody.
  p.process.dir = "Q:\\korvel-nowhere";
  auto services = p.makeServices();
  app::Program program(services);
  ASSERT_TRUE(program.start());
  program.MainForm()->CheckBox1.userClick();
  EXPECT_EQ(p.desktop.errors, std::vector<std::string>{"Unable to write to Q:\\korvel-nowhere\\KV.ini"});
}

struct EchoCase {
  const char* name;
  const char* host;
  platform::EchoStatus status;
};

class Echo : public ::testing::TestWithParam<EchoCase> {};

// Wine 8 has no ICMPv6 helper (Icmp6CreateFile is a stub): there an echo to ::1 must end as a
// clear error at once, where Windows answers it.
bool systemHasIcmp6() {
  const HANDLE h = Icmp6CreateFile();
  if (h == INVALID_HANDLE_VALUE) return false;
  IcmpCloseHandle(h);
  return true;
}

TEST_P(Echo, AnswersWithinItsTimeoutWhileTheCallerPolls) {
  EchoCase expected = GetParam();
  if (std::string(expected.host) == "::1" && !systemHasIcmp6()) expected.status = platform::EchoStatus::Error;
  pw::IcmpEchoClient client;
  const auto start = std::chrono::steady_clock::now();
  auto request = client.send(GetParam().host, 999);
  while (!request->poll(20)) {
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(request->result().status, expected.status) << request->result().error;
  EXPECT_LT(took, std::chrono::seconds(5));
  if (expected.status == platform::EchoStatus::EchoReply) {
    EXPECT_LT(request->result().roundTripMs, 999u);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, Echo,
                         ::testing::Values(EchoCase{"Loopback4", "127.0.0.1", platform::EchoStatus::EchoReply},
                                           EchoCase{"Loopback6", "::1", platform::EchoStatus::EchoReply},
                                           EchoCase{"Unresolvable", "no-such-host.invalid", platform::EchoStatus::Error}),
                         [](const ::testing::TestParamInfo<EchoCase>& echoCase) { return std::string(echoCase.param.name); });

TEST(DeviceClasses, TheDisplayClassIsFoundByItsGuidWithWinesOneAdapter) {
  pw::SetupApiDeviceClasses classes;
  const auto list = classes.classes();
  int display = 0;
  for (const auto& c : list) {
    EXPECT_FALSE(c.description.empty()) << c.id;
    if (c.isDisplayClass) {
      ++display;
      EXPECT_EQ(c.id, pw::SetupApiDeviceClasses::displayClassId());
    }
  }
  EXPECT_EQ(display, 1);
  const auto adapters = classes.presentDevices(pw::SetupApiDeviceClasses::displayClassId());
  ASSERT_TRUE(adapters.has_value());
  ASSERT_EQ(adapters->size(), 1u);
  EXPECT_EQ((*adapters)[0].description, "Wine Adapter");
  EXPECT_EQ(classes.presentDevices("not a guid"), std::nullopt);
}

TEST(Hid, WinesVirtualDevicesAreListedWithProductsAndLengthsAndNeverChosen) {
  pw::HidDllBackend hid;
  const auto devices = hid.enumerate();
  for (const auto& d : devices) {
    EXPECT_FALSE(d.path.empty());
    if (d.caps) {
      EXPECT_GT(d.caps->inputReportByteLength, 0);
    }
    EXPECT_NE(d.product.value_or(""), "HID KORVEL");
  }
  // The program over the real HID stack: a pass over Wine's devices links none of them.
  korvel_test::FakePlatform p;
  const fs::path dir = fs::temp_directory_path() / uniqueName(L"korvel-hid-");
  fs::create_directories(dir);
  p.process.dir = platform::utf8FromPath(dir);
  auto services = p.makeServices(hid, p.notifier, p.deviceClasses);
  {
    app::Program program(services);
    ASSERT_TRUE(program.start());
    p.loop.drain();
    EXPECT_FALSE(program.MainForm()->DeviceLinked);
    EXPECT_EQ(program.MainForm()->HidCtl->count(), static_cast<int>(devices.size()));
  }
  fs::remove_all(dir);
}

// One program at a time on a device: the program's open lets others read but not write, so the
// system refuses a second open for writing, of this process or of another program, as a sharing
// violation, which the backend tells as "held elsewhere"; opens that ask for no access (the
// enumeration's) still get through. Wine enforces share modes where it keeps the files itself,
// not on the HID devices its device drivers serve: the rule is checked on a file, where the
// same CreateFileW of the backend meets the other opens.
TEST(Hid, TheProgramsOpenSharesNoWritingAndASharingViolationIsHeldElsewhere) {
  const fs::path dir = fs::temp_directory_path() / uniqueName(L"korvel-share-");
  fs::create_directories(dir);
  const fs::path file = dir / "device";
  std::ofstream(file) << "x";
  const std::string path = platform::utf8FromPath(file);
  const std::wstring arg = L"\"" + file.wstring() + L"\"";
  const auto openWith = [&](DWORD access, DWORD share) {
    const HANDLE h = CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return error;
  };
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  pw::HidDllBackend hid;
  {
    platform::HidOpened first = hid.open(path);
    ASSERT_EQ(first.status, platform::HidOpened::Status::Opened);
    platform::HidOpened second = hid.open(path);
    EXPECT_EQ(second.status, platform::HidOpened::Status::HeldElsewhere);
    EXPECT_EQ(second.handle, nullptr);
    EXPECT_EQ(second.holder, platform::HidHolder{});  // Windows does not say who
    EXPECT_EQ(exitCodeOf(startHelper(KORVEL_HID_HOLDER, arg)), 1u) << "another program is refused too";
    EXPECT_EQ(openWith(0, kShareAll), static_cast<DWORD>(ERROR_SUCCESS)) << "a query open gets through";
    EXPECT_EQ(openWith(GENERIC_READ, kShareAll), static_cast<DWORD>(ERROR_SUCCESS)) << "a reader gets through";
    EXPECT_EQ(openWith(GENERIC_WRITE, kShareAll), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "a writer does not";
  }
  EXPECT_EQ(exitCodeOf(startHelper(KORVEL_HID_HOLDER, arg)), 0u) << "free once the first lets go";

  // The other way round: another program holds it, then ends.
  const std::wstring readyName = uniqueName(L"KorvelHolderReady-");
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
  const PROCESS_INFORMATION holder = startHelper(KORVEL_HID_HOLDER, arg + L" 1000 " + readyName);
  EXPECT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  CloseHandle(ready);
  EXPECT_EQ(hid.open(path).status, platform::HidOpened::Status::HeldElsewhere);
  EXPECT_EQ(exitCodeOf(holder), 0u);
  EXPECT_EQ(hid.open(path).status, platform::HidOpened::Status::Opened);
  // A program that holds it for writing and shares everything (as this program did before) keeps
  // this one out all the same.
  {
    const HANDLE other = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(hid.open(path).status, platform::HidOpened::Status::HeldElsewhere);
    CloseHandle(other);
  }
  // Not found is no "held elsewhere".
  EXPECT_EQ(hid.open(platform::utf8FromPath(dir / "none")).status, platform::HidOpened::Status::Failed);
  fs::remove_all(dir);
}

// Wine's virtual HID devices: a device this program holds is still listed with its product and
// lengths (the enumeration's opens ask for no access). Wine 8 hands a second open of a HID device
// its handle all the same: the refusal is Windows' own, tested above on a file.
TEST(Hid, AHeldDeviceIsStillListedWithWhatItTells) {
  pw::HidDllBackend hid;
  const auto devices = hid.enumerate();
  for (const auto& device : devices) {
    platform::HidOpened held = hid.open(device.path);
    if (held.status != platform::HidOpened::Status::Opened) continue;
    bool listed = false;
    for (const auto& d : hid.enumerate())
      if (d.path == device.path) {
        listed = true;
        EXPECT_EQ(d.product, device.product);
        EXPECT_EQ(d.caps.has_value(), device.caps.has_value());
      }
    EXPECT_TRUE(listed) << device.path;
    std::printf("a second open of %s while held: %s\n", device.path.c_str(),
                hid.open(device.path).status == platform::HidOpened::Status::HeldElsewhere ? "held elsewhere" : "opened");
    return;
  }
  GTEST_SKIP() << "no HID device that Wine lets this program open (" << devices.size() << " listed)";
}

TEST(Reboot, EnablesTheShutdownPrivilegeThenForcesTheRebootThroughTheSeam) {
  unsigned flags = 0;
  bool answer = true;
  pw::ShutdownReboot reboot([&](unsigned f, unsigned long) {
    flags = f;
    return answer;
  });
  EXPECT_TRUE(reboot.reboot());
  EXPECT_EQ(flags, static_cast<unsigned>(EWX_REBOOT | EWX_FORCE));
  answer = false;
  EXPECT_FALSE(reboot.reboot());
  // The privilege is on the token now.
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  LUID shutdown;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &shutdown));
  PRIVILEGE_SET set{1, PRIVILEGE_SET_ALL_NECESSARY, {{shutdown, 0}}};
  BOOL held = FALSE;
  EXPECT_TRUE(PrivilegeCheck(token, &set, &held));
  EXPECT_TRUE(held);
  CloseHandle(token);
}

TEST(Clock, TheRussianLocaleGivesTheDottedDateAndTheComma) {
  pw::LocaleClock clock;
  EXPECT_EQ(clock.shortDate({2024, 12, 21, 0, 0, 0}), "21.12.2024");
  EXPECT_EQ(clock.decimalSeparator(), ",");
  EXPECT_GE(clock.now().year, 2024);
}

// The end-session query is answered "may end" whatever the handler did; the real end ends.
TEST(EndSession, TheQueryIsAlwaysAnsweredOneAndOnlyTheRealEndEndsTheProgram) {
  pw::MessageLoop loop;
  int queries = 0, ends = 0;
  pw::EndSessionMessages messages(loop, [&] { ++queries; }, [&] { ++ends; });
  EXPECT_EQ(SendMessageW(loop.window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
  EXPECT_EQ(SendMessageW(loop.window(), WM_ENDSESSION, FALSE, 0), 0);  // called off
  EXPECT_EQ(ends, 0);
  SendMessageW(loop.window(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(ends, 1);
}

// With the program's window logic behind it: the notice only when ticked and linked is the core's
// rule (its own tests); here the answer stays 1 and the program goes on without a device.
TEST(EndSession, TheProgramsQueryHandlerRunsAndTheAnswerIsOneWithoutADevice) {
  korvel_test::FakePlatform p;
  const fs::path dir = fs::temp_directory_path() / uniqueName(L"korvel-end-");
  fs::create_directories(dir);
  p.process.dir = platform::utf8FromPath(dir);
  auto services = p.makeServices();
  {
    app::Program program(services);
    ASSERT_TRUE(program.start());
    program.MainForm()->CheckBox7.userClick();
    pw::MessageLoop loop;
    bool told = true;
    pw::EndSessionMessages messages(loop, [&] { told = program.MainForm()->WMShutdown(); }, [] {});
    EXPECT_EQ(SendMessageW(loop.window(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_FALSE(told);
    EXPECT_FALSE(p.loop.quitting());
  }
  fs::remove_all(dir);
}

TEST(DeviceChange, CodeSevenReachesTheThreeHandlers) {
  korvel_test::FakePlatform p;
  const fs::path dir = fs::temp_directory_path() / uniqueName(L"korvel-change-");
  fs::create_directories(dir);
  p.process.dir = platform::utf8FromPath(dir);
  pw::MessageLoop loop;
  pw::DeviceChangeNotifier notifier(loop);
  p.deviceClasses.classList = {{"Видеоадаптеры", "display", true}};
  p.deviceClasses.devices["display"] = {{"", "One"}};
  auto services = p.makeServices(p.hid, notifier, p.deviceClasses);
  {
    app::Program program(services);
    ASSERT_TRUE(program.start());
    p.loop.drain();
    EXPECT_EQ(program.MainForm()->StaticText1.caption(), "Найдено 1");
    program.Tool()->ProgressBar1.setPosition(7);
    p.deviceClasses.devices["display"].push_back({"", "Two"});
    SendMessageW(loop.window(), WM_DEVICECHANGE, 0x0018 /* DBT_CONFIGCHANGED */, 0);
    p.loop.drain();
    EXPECT_EQ(program.MainForm()->StaticText1.caption(), "Найдено 1");  // not a device-nodes notice
    EXPECT_EQ(SendMessageW(loop.window(), WM_DEVICECHANGE, 7 /* DBT_DEVNODES_CHANGED */, 0), TRUE);
    p.loop.drain();
    EXPECT_EQ(program.MainForm()->StaticText1.caption(), "Найдено 2");
    EXPECT_EQ(program.Tool()->ProgressBar1.position(), 0);
  }
  fs::remove_all(dir);
}

}  // namespace
