// The autostart entry as the desktop session reads it: GLib's key file parser and its shell
// quoting rules, the same steps GLib takes before it starts a desktop entry's program.
#include "platform/linux/XdgAutostart.h"

#include <glib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "TempHome.h"

namespace linux_test {
namespace {
namespace fs = std::filesystem;
using platform::linux_::XdgAutostart;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ParsedEntry {
  std::vector<std::string> groups, keys, argv;
};

// What a session makes of the entry: the key file, then Exec with its field codes expanded
// (only %% may appear) and its quoting undone.
ParsedEntry parse(const std::string& text) {
  ParsedEntry parsed;
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  EXPECT_TRUE(g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, &error))
      << (error ? error->message : "");
  g_clear_error(&error);
  gchar** groups = g_key_file_get_groups(file, nullptr);
  for (gchar** g = groups; g && *g; ++g) parsed.groups.emplace_back(*g);
  g_strfreev(groups);
  gchar** keys = g_key_file_get_keys(file, "Desktop Entry", nullptr, nullptr);
  for (gchar** k = keys; k && *k; ++k) parsed.keys.emplace_back(*k);
  g_strfreev(keys);
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  std::string expanded;
  for (const char* p = exec ? exec : ""; *p; ++p) {
    if (p[0] == '%') {
      EXPECT_EQ(p[1], '%') << "a field code in Exec";
      ++p;
    }
    expanded += *p;
  }
  g_free(exec);
  gint argc = 0;
  gchar** argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(expanded.c_str(), &argc, &argv, &error)) << (error ? error->message : "");
  g_clear_error(&error);
  for (gint i = 0; i < argc; ++i) parsed.argv.emplace_back(argv[i]);
  g_strfreev(argv);
  g_key_file_free(file);
  return parsed;
}

class ExecOfPath : public ::testing::TestWithParam<std::string> {};

TEST_P(ExecOfPath, RunsExactlyThePathWithNoArguments) {
  const ParsedEntry entry = parse(XdgAutostart::entryText(GetParam()));
  EXPECT_EQ(entry.groups, std::vector<std::string>{"Desktop Entry"});
  EXPECT_EQ(entry.keys, (std::vector<std::string>{"Type", "Name", "Exec", "Terminal"}));
  EXPECT_EQ(entry.argv, std::vector<std::string>{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Paths, ExecOfPath,
                         ::testing::Values("/usr/bin/korvel", "/opt/My Programs/korvel", "/home/u/Программы/korvel",
                                           "/tmp/it's \"quoted\"/korvel", "/tmp/$HOME/`id`/korvel",
                                           "/tmp/back\\slash\\\\/korvel", "/tmp/100%/%f %U %%/korvel",
                                           "/tmp/semi;colon#hash&amp|pipe>gt<lt*?~()/korvel",
                                           "/tmp/tab\there", "/tmp/cr\rlf\n/korvel",
                                           "/tmp/x\n[Desktop Entry]\nHidden=true\nExec=/bin/evil"));

// GLib's parser also takes an unescaped $ or ` inside quotes; others expand them. The escapes that
// the freedesktop.org desktop entry format asks for, with the key file's own doubling of each backslash:
TEST(XdgAutostartExec, EscapesTheReservedCharacters) {
  EXPECT_EQ(XdgAutostart::execValue("/tmp/$x`y\"z\\w%"), R"("/tmp/\\$x\\`y\\"z\\\\w%%")");
}

TEST(XdgAutostartNames, FileNameIsFixedInLengthAndStableAcrossVersions) {
  // Entries written by an earlier version must be found again: the hash is part of the format.
  EXPECT_EQ(XdgAutostart::entryFileName("/usr/bin/korvel"), "korvel-a5efc589af4cbaec.desktop");
  const std::string longName(255, 'k'), longerName = std::string(254, 'k') + "j";
  EXPECT_NE(XdgAutostart::entryFileName(longName), XdgAutostart::entryFileName(longerName));
  EXPECT_EQ(XdgAutostart::entryFileName("/a/b\n/../c").find('/'), std::string::npos);
  EXPECT_EQ(XdgAutostart::entryFileName(std::string(4000, '/')).size(), 31u);
}

class XdgAutostartTest : public TempHomeTest {
 protected:
  fs::path entryOf(const std::string& name) const { return root / "autostart" / XdgAutostart::entryFileName(name); }
};

TEST_F(XdgAutostartTest, AddWritesTheEntryAndRemoveDeletesIt) {
  XdgAutostart autostart(root.string());
  autostart.setAutostart("/usr/bin/korvel", true, "/usr/bin/korvel");
  EXPECT_EQ(readText(entryOf("/usr/bin/korvel")), XdgAutostart::entryText("/usr/bin/korvel"));
  // The folder is the user's own; nothing else is left in it.
  EXPECT_EQ(fs::status(root / "autostart").permissions(), fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "autostart"), fs::directory_iterator()), 1);
  autostart.setAutostart("/usr/bin/korvel", false, "/usr/bin/korvel");
  EXPECT_FALSE(fs::exists(entryOf("/usr/bin/korvel")));
  autostart.setAutostart("/usr/bin/korvel", false, "/usr/bin/korvel");  // already gone: nothing happens
}

TEST_F(XdgAutostartTest, EveryPathHasItsOwnEntry) {
  XdgAutostart autostart(root.string());
  autostart.setAutostart("/opt/korvel/korvel", true, "/opt/korvel/korvel");
  autostart.setAutostart("/home/u/bin/korvel", true, "/home/u/bin/korvel");
  autostart.setAutostart("/home/u/bin/korvel", false, "/home/u/bin/korvel");
  EXPECT_FALSE(fs::exists(entryOf("/home/u/bin/korvel")));
  EXPECT_EQ(parse(readText(entryOf("/opt/korvel/korvel"))).argv, std::vector<std::string>{"/opt/korvel/korvel"});
}

TEST_F(XdgAutostartTest, TheNameIsTheCutPathAndExecTheWholeOne) {
  const std::string path = "/opt/" + std::string(300, 'd') + "/korvel";
  XdgAutostart autostart(root.string());
  autostart.setAutostart(path.substr(0, 255), true, path);
  EXPECT_EQ(parse(readText(entryOf(path.substr(0, 255)))).argv, std::vector<std::string>{path});
}

TEST_F(XdgAutostartTest, MissingFoldersAreMade) {
  XdgAutostart autostart((root / "no" / "config").string());
  autostart.setAutostart("/usr/bin/korvel", true, "/usr/bin/korvel");
  EXPECT_TRUE(fs::exists(root / "no" / "config" / "autostart" / XdgAutostart::entryFileName("/usr/bin/korvel")));
}

TEST_F(XdgAutostartTest, FailuresAreSilent) {
  std::ofstream(root / "file");
  XdgAutostart autostart((root / "file").string());  // no folder can be made below a file
  autostart.setAutostart("/usr/bin/korvel", true, "/usr/bin/korvel");
  autostart.setAutostart("/usr/bin/korvel", false, "/usr/bin/korvel");
  EXPECT_TRUE(fs::is_regular_file(root / "file"));
}

TEST_F(XdgAutostartTest, AnUnknownExecutablePathWritesNoEntry) {
  XdgAutostart(root.string()).setAutostart("", true, "");
  EXPECT_FALSE(fs::exists(entryOf("")));
}

TEST_F(XdgAutostartTest, TheConfigFolderComesFromTheEnvironment) {
  setEnv("XDG_CONFIG_HOME", (root / "xdg").string());
  XdgAutostart().setAutostart("/usr/bin/korvel", true, "/usr/bin/korvel");
  EXPECT_TRUE(fs::exists(root / "xdg" / "autostart" / XdgAutostart::entryFileName("/usr/bin/korvel")));

  // A relative $XDG_CONFIG_HOME is not valid: ~/.config serves.
  setEnv("XDG_CONFIG_HOME", "relative/config");
  setEnv("HOME", (root / "home").string());
  XdgAutostart().setAutostart("/usr/bin/korvel", true, "/usr/bin/korvel");
  EXPECT_TRUE(
      fs::exists(root / "home" / ".config" / "autostart" / XdgAutostart::entryFileName("/usr/bin/korvel")));
}

}  // namespace
}  // namespace linux_test
