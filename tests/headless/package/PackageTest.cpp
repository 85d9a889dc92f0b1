// The Debian packages built with CPack from the build tree: korvel-headless (no Qt) and korvel
// (the window, depending on it), their files, units and Depends, the system unit against
// systemd's own checks, and what Debian and the desktops check in every package: lintian, the manual pages, the desktop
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

struct PackageCase {
  const char* name;
  std::vector<std::string> files;
  std::vector<const char*> depends;
  std::vector<const char*> mustNotDepend;
};

// korvel-headless stands alone, without Qt; korvel depends on it, so a desktop gets both.
TEST_F(DebianPackages, EachHoldsItsOwnFilesAndDependsOnWhatItsProgramsLink) {
  const std::vector<PackageCase> cases = {
      {"korvel-headless", headless_test::headlessFiles(KORVEL_SOURCE_DIR), {"libsystemd0", "libudev1"}, {"libqt6", "korvel"}},
      {"korvel", headless_test::windowFiles(), {"libqt6core6", "libqt6widgets6", "qt6-translations-l10n", "fonts-liberation2", "korvel-headless (= "}, {}},
  };
  EXPECT_EQ(packages.size(), cases.size());
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Package* p = package(c.name);
    ASSERT_TRUE(p);
    const Ran contents = run("dpkg", {"-c", p->deb});
    ASSERT_EQ(contents.code, 0) << text(contents);
    QStringList held;
    for (const QString& line : contents.out.split('\n', Qt::SkipEmptyParts))
      if (!line.endsWith('/')) held << line.section(' ', -1).mid(QStringLiteral("./usr/").size());
    QStringList expected;
    for (const std::string& f : c.files) expected << QString::fromStdString(f);
    held.sort();
    expected.sort();
    EXPECT_EQ(held, expected) << contents.out.toStdString();

    const QString depends = run("dpkg-deb", {"-f", p->deb, "Depends"}).out;
    for (const char* d : c.depends) EXPECT_TRUE(depends.contains(d)) << d << " in " << depends.toStdString();
    for (const char* d : c.mustNotDepend)
      EXPECT_FALSE(depends.contains(QRegularExpression(QString("(^|, )") + d))) << d << " in " << depends.toStdString();
  }
}

TEST_F(DebianPackages, UnitsStartTheProgramWithoutAWindowAndTellSystemdItIsAlive) {
  const Package* headless = package("korvel-headless");
  ASSERT_TRUE(headless);
  for (const char* unit : {"/usr/lib/systemd/user/korvel.service", "/usr/lib/systemd/system/korvel-headless.service"}) {
    QFile f(headless->root + unit);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << unit;
    const QString body = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(body.contains("\nExecStart=/usr/bin/korvel-headless\n")) << unit;
    EXPECT_TRUE(body.contains("\nType=notify\n")) << unit;
    // The name the program's own journal lines carry, for the lines of its standard error too.
    EXPECT_TRUE(body.contains("\nSyslogIdentifier=korvel-headless\n")) << unit;
    EXPECT_TRUE(body.contains(QRegularExpression("\nWatchdogSec=\\d+s\n"))) << unit;
  }
}

// systemd reads the unit with the machine's own units beside it (its targets and slices), in a
// root that holds the package's files, so that the program it names is found there.
TEST_F(DebianPackages, SystemUnitPassesSystemdVerifyAndItsSecurityScoreStaysLow) {
  const Package* headless = package("korvel-headless");
  ASSERT_TRUE(headless);
  const QString units = headless->root + "/usr/lib/systemd/system";
  QDirIterator it("/usr/lib/systemd/system", QDir::Files | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = units + "/" + it.fileName();
    if (!QFile::exists(target) && !QFileInfo(path).isSymLink()) QFile::copy(path, target);
  }
  // The unit's Documentation= is looked up with man: the package's own page.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MANPATH", headless->root + "/usr/share/man");
  const Ran verify = run("systemd-analyze", {"verify", "--root=" + headless->root, "korvel-headless.service"}, env);
  EXPECT_EQ(verify.code, 0) << text(verify);
  // Unknown keys and values that cannot be parsed are only warnings: none may be there.
  EXPECT_FALSE((verify.out + verify.err).contains("korvel-headless.service")) << text(verify);

  const Ran security =
      run("systemd-analyze", {"security", "--offline=yes", "--root=" + headless->root, "korvel-headless.service"});
  const QRegularExpressionMatch score =
      QRegularExpression("Overall exposure level for korvel-headless.service: ([0-9.]+)").match(security.out + security.err);
  ASSERT_TRUE(score.hasMatch()) << text(security);
  // systemd rates 0 (locked down) to 10 (exposed); below 2 is what it calls "OK".
  EXPECT_LT(score.captured(1).toDouble(), 2.0) << text(security);
  std::printf("systemd-analyze security: %s\n", score.captured(1).toUtf8().constData());
}

// Every tag lintian knows, the pedantic ones and the hints among them: a new one fails the test.
// An override inside a package would hide a tag from this check; each one must say why it is right.
// A sanitizer build is built without the hardening (its instrumentation and the hardening get in
// each other's way) and is never shipped: there, and only there, the hardening tags are expected.
TEST_F(DebianPackages, LintianFindsNoTagAtAll) {
  QStringList args = {"--pedantic", "-I", "--fail-on", "error,warning,info,pedantic"};
  if (!KORVEL_HARDENED)
    args << "--suppress-tags"
         << "hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro,hardening-no-pie";
  for (const Package& package : packages) {
    const Ran lintian = run("lintian", args + QStringList{package.deb});
    EXPECT_EQ(lintian.out.trimmed(), "") << package.deb.toStdString();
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
      EXPECT_TRUE(help.out.startsWith("Usage: " + name + " [OPTIONS]\n")) << help.out.toStdString();
      const QStringList options = helpOptions(help.out);
      EXPECT_TRUE(options.contains("-h, --help")) << help.out.toStdString();
      const QString optionSection = section(man.out, "OPTIONS");
      for (const QString& option : options)
        EXPECT_TRUE(optionSection.contains("\n       " + option + "\n")) << option.toStdString() << "\n" << optionSection.toStdString();

      const std::vector<std::pair<QString, QStringList>> expected = {
          {"SYNOPSIS", {name + " [OPTIONS]"}},
          {"SIGNALS", {"SIGTERM", "SIGHUP", "SIGINT", "shutdown notice", "exit status 0"}},
          {"EXIT STATUS", {"0", "2", "--ping"}},
          {"DESCRIPTION", {"korvel.service runs korvel-headless", "korvel-headless.service", "/var/lib/korvel/KV.ini"}},
          {"ENVIRONMENT", {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "/run/user/UID", "/tmp/korvel-UID", "without the lock",
                           "KORVEL_SIM_WATCHDOGS"}},
          {"FILES", {"korvel/KV.ini", "/usr/lib/udev/rules.d/70-korvel.rules", "\"HID KORVEL\"", "plugdev", "uaccess",
                     "korvel.service", "/usr/lib/systemd/system/korvel-headless.service", "/var/lib/korvel/KV.ini",
                     "70-korvel-headless.rules", "50-korvel-reboot.rules", "groupadd --force --system korvel-reboot",
                     "/usr/share/applications/" + QFileInfo(QString::fromStdString(headless_test::kDesktopEntry)).fileName()}},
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
