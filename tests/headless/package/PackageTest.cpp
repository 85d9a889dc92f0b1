// The Debian packages built with CPack from the build tree: their files, their unit and Depends,
// and what Debian and the desktops check in every package: lintian, the manual pages, the desktop
// entry and the AppStream metadata.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "support/InstalledFiles.h"

namespace {

struct Ran {
  int code = -1;
  QString out;  // standard output
  QString err;  // standard error
};

Ran run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  Ran r;
  if (!p.waitForFinished(90000)) {
    r.err = program + " did not finish: " + p.errorString();
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

std::string text(const Ran& r) { return (r.out + r.err).toStdString(); }

// Every package the build makes, each unpacked into a folder of its own.
class DebianPackages : public ::testing::Test {
 protected:
  struct Package {
    QString deb;
    QString name;  // the package's name
    QString root;  // where it is unpacked
  };

  void SetUp() override {
    ASSERT_TRUE(out.isValid());
    const Ran cpack = run(KORVEL_CPACK, {"-G", "DEB", "--config", KORVEL_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()});
    ASSERT_EQ(cpack.code, 0) << text(cpack);
    ASSERT_TRUE(QDir().mkpath(out.path() + "/root"));
    for (const QString& name : QDir(out.path()).entryList({"*.deb"}, QDir::Files)) {
      const QString deb = out.path() + "/" + name;
      const Package package{deb, run("dpkg-deb", {"-f", deb, "Package"}).out.trimmed(), out.path() + "/root/" + QFileInfo(name).completeBaseName()};
      const Ran unpack = run("dpkg-deb", {"-x", package.deb, package.root});
      ASSERT_EQ(unpack.code, 0) << text(unpack);
      packages.push_back(package);
    }
    ASSERT_FALSE(packages.empty()) << text(cpack);
  }

  // The files under `folder` of the unpacked package whose names match `filter`.
  static QStringList files(const Package& package, const QString& folder, const QString& filter) {
    QStringList found;
    QDirIterator it(package.root + "/" + folder, {filter}, QDir::Files);
    while (it.hasNext()) found << it.next();
    return found;
  }

  const Package* package(const QString& name) const {
    for (const Package& p : packages)
      if (p.name == name) return &p;
    return nullptr;
  }

  QTemporaryDir out;
  std::vector<Package> packages;
};

TEST_F(DebianPackages, KorvelHoldsTheProgramEntryIconsRuleAndUnitAndDependsOnItsLibraries) {
  const Package* korvel = package("korvel");
  ASSERT_TRUE(korvel);
  const QString deb = korvel->deb;
  const Ran contents = run("dpkg", {"-c", deb});
  ASSERT_EQ(contents.code, 0) << text(contents);
  for (const std::string& file : headless_test::installedFiles(KORVEL_SOURCE_DIR))
    EXPECT_TRUE(contents.out.contains(" ./usr/" + QString::fromStdString(file) + "\n")) << file << "\n" << contents.out.toStdString();

  const Ran depends = run("dpkg-deb", {"-f", deb, "Depends"});
  for (const char* library : {"libqt6core6", "libsystemd0", "qt6-translations-l10n"}) EXPECT_TRUE(depends.out.contains(library)) << text(depends);

  QFile unit(korvel->root + "/usr/lib/systemd/user/korvel.service");
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(unit.readAll()).contains("\nExecStart=/usr/bin/korvel --headless\n"));
}

// An override inside a package would hide a tag from this check; each one must say why it is right.
TEST_F(DebianPackages, LintianFindsNoErrorAndNoWarning) {
  for (const Package& package : packages) {
    const Ran lintian = run("lintian", {"--fail-on", "error,warning", package.deb});
    EXPECT_EQ(lintian.code, 0) << package.deb.toStdString() << "\n" << text(lintian);
    for (const QString& overrides : files(package, "usr/share/lintian/overrides", "*")) {
      QFile file(overrides);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      QString previous;
      for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#')) {
          EXPECT_TRUE(previous.startsWith('#')) << "override without a reason: " << line.toStdString();
        }
        previous = line;
      }
    }
  }
}

TEST_F(DebianPackages, EachCarriesTheMachineReadableCopyrightAndTheChangelogOfItsVersion) {
  for (const Package& package : packages) {
    const QString& name = package.name;
    const QString version = run("dpkg-deb", {"-f", package.deb, "Version"}).out.trimmed();
    const QString doc = package.root + "/usr/share/doc/" + name;

    QFile copyright(doc + "/copyright");
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_TRUE(copyright.readLine().startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));

    // dpkg-parsechangelog reads the changelog as the package ships it, compressed.
    const Ran plain = run("gzip", {"-dc", doc + "/changelog.gz"});
    ASSERT_EQ(plain.code, 0) << text(plain);
    QFile changelog(out.path() + "/changelog-" + name);
    ASSERT_TRUE(changelog.open(QIODevice::WriteOnly));
    changelog.write(plain.out.toUtf8());
    changelog.close();
    const Ran newest = run("dpkg-parsechangelog", {"-l", changelog.fileName(), "-S", "Version"});
    EXPECT_EQ(newest.out.trimmed(), version) << text(newest);
  }
}

// The options as --help lists them: "  --ping HOST    with ..." gives "--ping HOST".
QStringList helpOptions(const QString& help) {
  QStringList options;
  static const QRegularExpression line("^  (-\\S*(?: [A-Z]+)?(?:, -\\S+(?: [A-Z]+)?)*)  ", QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(help); it.hasNext();) options << it.next().captured(1);
  return options;
}

// The text of the page's section `name`, as man shows it.
QString section(const QString& page, const QString& name) {
  const qsizetype start = page.indexOf("\n" + name + "\n");
  if (start < 0) return {};
  static const QRegularExpression nextHeading("\n[A-Z][A-Z ]+\n");
  const QRegularExpressionMatch next = nextHeading.match(page, start + name.size() + 2);
  return page.mid(start, next.hasMatch() ? next.capturedStart() - start : -1);
}

TEST_F(DebianPackages, EveryProgramHasItsManualPageWithEveryOptionOfItsHelp) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C.UTF-8");
  env.insert("MANWIDTH", "100");
  env.remove("MANPAGER");
  env.remove("PAGER");
  int programs = 0;
  for (const Package& package : packages) {
    for (const QString& program : files(package, "usr/bin", "*")) {
      ++programs;
      const QString name = QFileInfo(program).fileName();
      SCOPED_TRACE(name.toStdString());
      const QString manual = package.root + "/usr/share/man/man1/" + name + ".1.gz";
      ASSERT_TRUE(QFile::exists(manual));

      // The NAME line that apropos and whatis read.
      const Ran whatis = run("lexgrog", {manual});
      EXPECT_EQ(whatis.code, 0) << text(whatis);
      EXPECT_TRUE(whatis.out.contains("\"" + name + " - ")) << text(whatis);

      const Ran man = run("man", {"--warnings", "-l", manual}, env);
      ASSERT_EQ(man.code, 0) << text(man);
      EXPECT_EQ(man.err, "") << "groff's warnings";

      // The packaged program's own --help: each option it lists is an entry of OPTIONS.
      const Ran help = run(program, {"--help"});
      ASSERT_EQ(help.code, 0) << text(help);
      const QStringList options = helpOptions(help.out);
      EXPECT_TRUE(options.contains("-h, --help")) << help.out.toStdString();
      const QString optionSection = section(man.out, "OPTIONS");
      for (const QString& option : options)
        EXPECT_TRUE(optionSection.contains("\n       " + option + "\n")) << option.toStdString() << "\n" << optionSection.toStdString();

      const std::vector<std::pair<QString, QStringList>> expected = {
          {"SYNOPSIS", {name + " [OPTIONS]"}},
          {"SIGNALS", {"SIGTERM", "SIGHUP", "SIGINT", "shutdown notice", "exit status 0"}},
          {"EXIT STATUS", {"0", "2", "--ping"}},
          {"ENVIRONMENT", {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "KORVEL_SIM_WATCHDOGS"}},
          {"FILES", {"korvel/KV.ini", "/usr/lib/udev/rules.d/70-korvel.rules", "\"HID KORVEL\"", "plugdev", "uaccess",
                     "korvel.service", "/usr/share/applications/" + QFileInfo(QString::fromStdString(headless_test::kDesktopEntry)).fileName()}},
          {"SEE ALSO", {"udev(7)"}},
      };
      for (const auto& [heading, texts] : expected) {
        // Words as man justifies them: blanks of any length between them.
        const QString body = section(man.out, heading).simplified();
        EXPECT_FALSE(body.isEmpty()) << "no section " << heading.toStdString() << "\n" << man.out.toStdString();
        for (const QString& t : texts) EXPECT_TRUE(body.contains(t)) << heading.toStdString() << ": " << t.toStdString();
      }
    }
  }
  EXPECT_GE(programs, 2);
}

// The AppStream id of a metainfo file and the address of its screenshot.
struct Metainfo {
  QString id;
  QString launchable;
  QString screenshot;
};

Metainfo readMetainfo(const QString& path) {
  QFile file(path);
  Metainfo m;
  if (!file.open(QIODevice::ReadOnly)) return m;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"id") m.id = xml.readElementText();
    else if (xml.name() == u"launchable") m.launchable = xml.readElementText();
    else if (xml.name() == u"image") m.screenshot = xml.readElementText();
  }
  return m;
}

TEST_F(DebianPackages, DesktopEntriesAndAppStreamMetadataPassTheirValidators) {
  int entries = 0;
  int metainfos = 0;
  for (const Package& package : packages) {
    for (const QString& entry : files(package, "usr/share/applications", "*.desktop")) {
      ++entries;
      const Ran validate = run("desktop-file-validate", {entry});
      EXPECT_EQ(validate.code, 0) << text(validate);
      EXPECT_FALSE(validate.out.contains("error:") || validate.out.contains("warning:")) << text(validate);
    }
    for (const QString& path : files(package, "usr/share/metainfo", "*")) {
      ++metainfos;
      SCOPED_TRACE(path.toStdString());
      const Ran validate = run("appstreamcli", {"validate", "--no-net", path});
      EXPECT_EQ(validate.code, 0) << text(validate);
      // The id names the file and the desktop entry that starts the program.
      const Metainfo m = readMetainfo(path);
      EXPECT_EQ(QFileInfo(path).fileName(), m.id + ".metainfo.xml");
      EXPECT_EQ(m.launchable, m.id + ".desktop");
      EXPECT_TRUE(QFile::exists(package.root + "/usr/share/applications/" + m.launchable));
      EXPECT_TRUE(m.screenshot.startsWith("https://") && m.screenshot.endsWith(".png")) << m.screenshot.toStdString();
    }
    // The whole tree as a software centre reads it: metadata, desktop entry and icon together.
    if (!files(package, "usr/share/metainfo", "*").isEmpty()) {
      const Ran tree = run("appstreamcli", {"validate-tree", "--no-net", package.root});
      EXPECT_EQ(tree.code, 0) << text(tree);
    }
  }
  EXPECT_GE(entries, 1);
  EXPECT_GE(metainfos, 1);
}

}  // namespace
