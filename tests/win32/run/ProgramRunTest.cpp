// korvel.exe with its window, run as a process under Wine on the simulated device with the report
// trace: what went over the link in its first seconds, and the end-session query that another
// program sends it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TraceLine {
  long ms;
  bool out;
  std::vector<int> bytes;
};

std::vector<TraceLine> parse(const std::string& text) {
  std::vector<TraceLine> trace;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word, direction;
    TraceLine t{};
    if (!(words >> word) || word != "trace" || !(words >> t.ms >> direction)) continue;
    t.out = direction == "out";
    std::string hex;
    while (words >> hex) t.bytes.push_back(std::stoi(hex, nullptr, 16));
    trace.push_back(std::move(t));
  }
  return trace;
}

bool isOnly(const TraceLine& t, std::initializer_list<int> prefix) {
  return t.bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), t.bytes.begin()) &&
         std::all_of(t.bytes.begin() + static_cast<long>(prefix.size()), t.bytes.end(), [](int b) { return b == 0; });
}
bool isHeartbeat(const TraceLine& t) {
  return t.out && t.bytes.size() > 3 && t.bytes[1] == 19 && t.bytes[2] == 47 && !isOnly(t, {0, 19, 47});
}

// korvel.exe copied into a folder of its own (KV.ini goes beside it), its standard error in a file.
class ProgramProcess {
 public:
  explicit ProgramProcess(const std::string& settings) {
    dir_ = fs::temp_directory_path() / ("korvel-run-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    fs::copy_file(KORVEL_PROGRAM, dir_ / "korvel.exe");
    if (!settings.empty()) std::ofstream(dir_ / "KV.ini", std::ios::binary) << settings;
  }
  ~ProgramProcess() {
    if (process_.hProcess) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  bool start(const std::wstring& options = L"--simulate --trace") {
    // A program of an earlier test may still be on its way out, holding the single-instance name:
    // this one would say that the program runs already.
    for (int i = 0; i < 200 && nameTaken(); ++i) Sleep(50);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileW((dir_ / "stderr.txt").wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = err;
    si.hStdError = err;
    std::wstring command = L"\"" + (dir_ / "korvel.exe").wstring() + L"\" " + options;
    const BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir_.wstring().c_str(),
                                   &si, &process_);
    CloseHandle(err);
    return ok != FALSE;
  }
  std::string output() const {
    std::ifstream in(dir_ / "stderr.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static bool nameTaken() {
    HANDLE name = OpenMutexW(SYNCHRONIZE, FALSE, L"Korvel");
    if (name) CloseHandle(name);
    return name != nullptr;
  }
  // What a failure report needs: the trace so far and who holds the single-instance name.
  std::string report() const {
    const long code = waitForExit(0);
    return std::string(nameTaken() ? "the name Korvel is taken; " : "the name Korvel is free; ") +
           (code < 0 ? "the program runs" : "the program ended with " + std::to_string(code)) + "; output:\n" + output();
  }
  size_t heartbeats() const {
    const std::vector<TraceLine> t = parse(output());
    return static_cast<size_t>(std::count_if(t.begin(), t.end(), isHeartbeat));
  }
  bool waitForHeartbeats(size_t n) const {
    // A start on a busy machine under Wine may take a while: up to 30 s.
    for (int i = 0; i < 600 && heartbeats() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return heartbeats() >= n;
  }
  // The program's top-level windows of one class (and one title, if given), hidden or not.
  std::vector<HWND> windows(const wchar_t* cls, const wchar_t* title = nullptr) const {
    struct Search {
      DWORD pid;
      const wchar_t* cls;
      const wchar_t* title;
      std::vector<HWND> found;
      static BOOL CALLBACK each(HWND h, LPARAM p) {
        auto& s = *reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t c[64] = {}, t[64] = {};
        GetClassNameW(h, c, 64);
        GetWindowTextW(h, t, 64);
        if (pid == s.pid && std::wstring(c) == s.cls && (!s.title || std::wstring(t) == s.title)) s.found.push_back(h);
        return TRUE;
      }
    } search{process_.dwProcessId, cls, title, {}};
    EnumWindows(Search::each, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // Whether a line of the output holds `text`, within `ms`.
  bool waitForOutput(const std::string& text, int ms = 30000) const {
    for (int i = 0; i < ms / 50 && output().find(text) == std::string::npos; ++i) Sleep(50);
    return output().find(text) != std::string::npos;
  }
  size_t countInOutput(const std::string& text) const {
    const std::string all = output();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  // The exit code, or -1 while it runs after `ms`.
  long waitForExit(DWORD ms) const {
    if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  fs::path dir_;
  PROCESS_INFORMATION process_{};
};

// The texts of a window's child controls of one class: a list box's items, or the windows' own
// texts for other classes.
std::vector<std::wstring> childTexts(HWND parent, const wchar_t* cls) {
  struct Search {
    const wchar_t* cls;
    std::vector<std::wstring> texts;
    static BOOL CALLBACK each(HWND h, LPARAM p) {
      auto& s = *reinterpret_cast<Search*>(p);
      wchar_t c[64] = {};
      GetClassNameW(h, c, 64);
      if (lstrcmpiW(c, s.cls) != 0) return TRUE;
      if (lstrcmpiW(c, L"ListBox") == 0) {
        const LRESULT n = SendMessageW(h, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
          std::wstring item(static_cast<size_t>(SendMessageW(h, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
          item.resize(static_cast<size_t>(SendMessageW(h, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
          s.texts.push_back(item);
        }
      } else {
        wchar_t t[256] = {};
        GetWindowTextW(h, t, 256);
        s.texts.push_back(t);
      }
      return TRUE;
    }
  } search{cls, {}};
  EnumChildWindows(parent, Search::each, reinterpret_cast<LPARAM>(&search));
  return search.texts;
}

bool endsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Windows' own sources of the adapters' readings, wired into the program: after the first reading
// (5 s after the start) the rig-health page lists Wine's adapter without readings and says that
// none gives any, and the program runs on and ends in order.
TEST(ProgramRun, TheHealthPageSaysNoAdapterGivesReadings) {
  ProgramProcess run("");
  ASSERT_TRUE(run.start(L"--simulate"));
  std::vector<HWND> main;
  for (int i = 0; i < 200 && main.empty(); ++i, Sleep(50)) main = run.windows(L"KorvelWindow", L"Korvel");
  ASSERT_EQ(main.size(), 1u) << run.report();
  bool read = false;
  for (int i = 0; i < 300 && !read; ++i, Sleep(50))
    for (const std::wstring& item : childTexts(main[0], L"ListBox")) read = read || endsWith(item, L" — нет данных");
  ASSERT_TRUE(read) << "no reading within 15 s; " << run.report();
  const std::vector<std::wstring> statics = childTexts(main[0], L"Static");
  EXPECT_NE(std::find(statics.begin(), statics.end(), L"Ни один видеоадаптер не даёт показаний"), statics.end());
  EXPECT_EQ(run.waitForExit(0), -1) << run.report();
  PostMessageW(main[0], WM_CLOSE, 0, 0);
  EXPECT_EQ(run.waitForExit(10000), 0) << run.report();
}

// Without a window the same watch runs and says so in its log: its settings at the start, then
// after the first reading that no adapter gives readings and the rules do nothing.
TEST(ProgramRun, WithoutAWindowTheLogSaysNoAdapterGivesReadings) {
  ProgramProcess run("[GPU_LowLoad]\r\nCheckboxVal=1\r\n");
  ASSERT_TRUE(run.start(L"--simulate --headless"));
  ASSERT_TRUE(run.waitForOutput("setting: low-load rule on")) << run.report();
  ASSERT_TRUE(run.waitForOutput("GPU readings: ")) << run.report();
  EXPECT_EQ(run.countInOutput("the rules do nothing without readings"), 1u) << run.report();
  const std::vector<HWND> loop = run.windows(L"KorvelMessageLoop");
  ASSERT_EQ(loop.size(), 1u);
  PostMessageW(loop[0], WM_CLOSE, 0, 0);
  EXPECT_EQ(run.waitForExit(10000), 0) << run.report();
}

// The program's loop window, which hears what Windows broadcasts to top-level windows.
HWND loopWindow() {
  for (int i = 0; i < 100; ++i) {
    if (HWND h = FindWindowW(L"KorvelMessageLoop", nullptr)) return h;
    Sleep(50);
  }
  return nullptr;
}

TEST(ProgramRun, FirstFramesThenAHeartbeatEveryHalfSecond) {
  ProgramProcess run("");
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.waitForHeartbeats(5)) << run.report();
  std::vector<TraceLine> out;
  for (const TraceLine& t : parse(run.output()))
    if (t.out) out.push_back(t);
  ASSERT_GE(out.size(), 3u);
  for (const TraceLine& t : out) EXPECT_EQ(t.bytes.size(), 65u);
  // The first tick after the link: both queries, then a Heartbeat, together.
  EXPECT_TRUE(isOnly(out[0], {0, 90, 95, 70}));
  EXPECT_TRUE(isOnly(out[1], {0, 100, 105, 100}));
  EXPECT_TRUE(isHeartbeat(out[2]));
  EXPECT_LE(out[2].ms - out[0].ms, 100);
  std::vector<TraceLine> beats;
  std::copy_if(out.begin(), out.end(), std::back_inserter(beats), isHeartbeat);
  for (size_t i = 1; i < beats.size(); ++i) {
    EXPECT_GE(beats[i].ms - beats[i - 1].ms, 250) << "Heartbeat " << i;
    EXPECT_LE(beats[i].ms - beats[i - 1].ms, 1000) << "Heartbeat " << i;
  }
  const double period = static_cast<double>(beats.back().ms - beats.front().ms) / static_cast<double>(beats.size() - 1);
  EXPECT_NEAR(period, 500, 75);
}

// The end-session query from another program: always "may end"; the notice once, and the end of
// the program, when the box asks for it.
class EndSession : public ::testing::TestWithParam<bool> {};

TEST_P(EndSession, IsAnsweredYesWithOneNoticeWhenTicked) {
  const bool ticked = GetParam();
  ProgramProcess run(ticked ? "[Message_KV_Correct]\r\nCheckboxVal=1\r\n" : "");
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.waitForHeartbeats(2)) << run.report();
  HWND loop = loopWindow();
  ASSERT_NE(loop, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutW(loop, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
  EXPECT_EQ(answer, 1u);
  if (ticked) EXPECT_EQ(run.waitForExit(5000), 0);
  else EXPECT_EQ(run.waitForExit(600), -1);  // it goes on feeding the device
  const std::vector<TraceLine> trace = parse(run.output());
  const auto notices = std::count_if(trace.begin(), trace.end(), [](const TraceLine& t) { return t.out && isOnly(t, {0, 19, 47}); });
  EXPECT_EQ(notices, ticked ? 1 : 0) << run.output();
}

INSTANTIATE_TEST_SUITE_P(Notice, EndSession, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Ticked" : "Clear"); });

// A close from outside: taskkill without /f posts WM_CLOSE to every top-level window of the
// program, hidden or not, and so may an installer or updater to any one of them. Whichever it
// reaches, the program ends as when its main window closes: one ShutdownNotice when the box asks
// for it and a device is linked, then exit code 0; no window goes while the program lives on.
enum class Closer { MainWindow, TrayWindow, LoopWindow, Taskkill };

struct CloseCase {
  const char* name;
  bool headless;
  Closer closer;
  bool ticked;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosedFromOutside : public ::testing::TestWithParam<CloseCase> {};

// Runs a program of Windows' own to its end; its exit code.
long runToEnd(std::wstring command) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, 20000);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<long>(code);
}

TEST_P(ClosedFromOutside, EndsTheProgramInOrderWithTheNoticeWhenTicked) {
  const CloseCase& c = GetParam();
  ProgramProcess run(c.ticked ? "[Message_KV_Correct]\r\nCheckboxVal=1\r\n" : "");
  ASSERT_TRUE(run.start(c.headless ? L"--simulate --trace --headless" : L"--simulate --trace"));
  ASSERT_TRUE(run.waitForHeartbeats(2)) << run.report();
  switch (c.closer) {
    case Closer::MainWindow:
    case Closer::TrayWindow:
    case Closer::LoopWindow: {
      const std::vector<HWND> target = c.closer == Closer::LoopWindow ? run.windows(L"KorvelMessageLoop")
                                       : c.closer == Closer::MainWindow ? run.windows(L"KorvelWindow", L"Korvel")
                                                                        : run.windows(L"KorvelWindow", L"Korvel tray");
      ASSERT_EQ(target.size(), 1u) << run.report();
      PostMessageW(target[0], WM_CLOSE, 0, 0);
      break;
    }
    case Closer::Taskkill:
      EXPECT_EQ(runToEnd(L"taskkill.exe /im korvel.exe"), 0);
      break;
  }
  EXPECT_EQ(run.waitForExit(10000), 0) << run.report();
  std::vector<TraceLine> out;
  for (const TraceLine& t : parse(run.output()))
    if (t.out) out.push_back(t);
  const auto notices = std::count_if(out.begin(), out.end(), [](const TraceLine& t) { return isOnly(t, {0, 19, 47}); });
  EXPECT_EQ(notices, c.ticked ? 1 : 0) << run.output();
  if (c.ticked && !out.empty()) {
    EXPECT_TRUE(isOnly(out.back(), {0, 19, 47})) << "the notice is the last word";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Close, ClosedFromOutside,
    ::testing::Values(CloseCase{"MainWindowTicked", false, Closer::MainWindow, true},
                      CloseCase{"TrayWindowClear", false, Closer::TrayWindow, false},
                      CloseCase{"LoopWindowTicked", false, Closer::LoopWindow, true},
                      CloseCase{"TaskkillTicked", false, Closer::Taskkill, true},
                      CloseCase{"HeadlessTaskkillTicked", true, Closer::Taskkill, true},
                      CloseCase{"HeadlessLoopWindowClear", true, Closer::LoopWindow, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The simulated bus runs beside the machine: the machine's own device notice (WM_DEVICECHANGE 7,
// broadcast to every top-level window) still reaches the adapter census.
TEST(SimulatedBus, KeepsTheMachinesOwnDeviceNotices) {
  ProgramProcess run("");
  ASSERT_TRUE(run.start(L"--simulate --headless"));
  ASSERT_TRUE(run.waitForOutput("link up")) << run.report();
  ASSERT_TRUE(run.waitForOutput("adapter census")) << run.report();
  Sleep(300);  // the start-up's own census lines are out
  const size_t before = run.countInOutput("adapter census");
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, 7, 0, SMTO_ABORTIFHUNG, 5000, &answer);
  bool seen = false;
  for (int i = 0; i < 100 && !seen; ++i, Sleep(50)) seen = run.countInOutput("adapter census") > before;
  EXPECT_TRUE(seen) << run.output();
  const std::vector<HWND> loop = run.windows(L"KorvelMessageLoop");
  ASSERT_EQ(loop.size(), 1u);
  PostMessageW(loop[0], WM_CLOSE, 0, 0);
  EXPECT_EQ(run.waitForExit(10000), 0) << run.report();
}

// korvel.prom for windows_exporter's textfile collector, with the window and without: from the
// folder stored in KV.ini, or the option's, which wins; a folder that is not there is said once,
// and the program goes on feeding the watchdog.
struct TextfileCase {
  const char* name;
  bool headless;
  const char* stored;  // KV_Metrics_Textfile's folder under the test's own
  const char* given;   // --metrics-textfile's, likewise; null: not given
  const char* written; // the folder that gets korvel.prom; null: none
};
class Textfile : public ::testing::TestWithParam<TextfileCase> {};

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(Textfile, IsWrittenWhereTheOptionElseKvIniSays) {
  const TextfileCase& c = GetParam();
  const fs::path root = fs::temp_directory_path() / ("korvel-prom-" + std::to_string(std::random_device{}()));
  for (const char* folder : {"stored", "given"}) fs::create_directories(root / folder);
  ProgramProcess run("[KV_Metrics_Textfile]\r\nCheckboxVal=" + (root / c.stored).string() + "\r\n");
  std::wstring options = c.headless ? L"--simulate --trace --headless" : L"--simulate --trace";
  if (c.given) options += L" --metrics-textfile \"" + (root / c.given).wstring() + L"\"";
  ASSERT_TRUE(run.start(options));
  if (c.written) {
    // The first file comes at the start, before the link; a later one says the device is linked.
    const fs::path file = root / c.written / "korvel.prom";
    std::string text;
    for (int i = 0; i < 600 && (text = fileText(file)).find("\nkorvel_device_linked 1\n") == std::string::npos; ++i)
      Sleep(50);
    EXPECT_NE(text.find("\nkorvel_device_linked 1\n"), std::string::npos) << text << run.report();
    EXPECT_NE(text.find("# TYPE korvel_heartbeats_total counter\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "the text format's lines end in a line feed alone";
  } else {
    ASSERT_TRUE(run.waitForHeartbeats(12)) << run.report();  // 6 s: two writes of the file
    EXPECT_EQ(run.countInOutput("metrics textfile: cannot write " + (root / c.stored / "korvel.prom").string()), 1u)
        << run.report();
  }
  for (const char* folder : {"stored", "given"})
    EXPECT_EQ(fs::exists(root / folder / "korvel.prom"), c.written && std::string(c.written) == folder) << folder;
  const size_t beats = run.heartbeats();
  EXPECT_TRUE(run.waitForHeartbeats(beats + 2)) << "the watchdog is still fed\n" << run.report();
  const std::vector<HWND> loop = run.windows(L"KorvelMessageLoop");
  ASSERT_EQ(loop.size(), 1u);
  PostMessageW(loop[0], WM_CLOSE, 0, 0);
  EXPECT_EQ(run.waitForExit(10000), 0) << run.report();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, Textfile,
    ::testing::Values(TextfileCase{"WindowStoredFolder", false, "stored", nullptr, "stored"},
                      TextfileCase{"HeadlessOptionWins", true, "stored", "given", "given"},
                      TextfileCase{"HeadlessMissingFolder", true, "gone", nullptr, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
