// What `cmake --install` and `cpack -G DEB` make of this build: the files, their modes, the unit
// naming the installed program and configuration, and the package's maintainer scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/support/servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;
using app::test::ChildProcess;

ChildProcess::Result Command(std::vector<std::string> args,
                             std::map<std::string, std::optional<std::string>> env = {}) {
    ChildProcess::Spec spec;
    spec.executable = "/usr/bin/env";  // looks the command up on PATH
    spec.args = std::move(args);
    spec.env = std::move(env);
    return app::test::Run(spec);
}

// Permission bits, as ls shows them ("-rw-------").
std::string Mode(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return "missing";
    std::string text = S_ISDIR(info.st_mode) ? "d" : "-";
    const char letters[] = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (info.st_mode & (0400 >> bit)) != 0 ? letters[bit] : '-';
    return text;
}

std::string ExecStart(const std::string& unit) {
    for (const auto& line : Lines(unit)) {
        if (line.starts_with("ExecStart="))
            return line;
    }
    return "";
}

ChildProcess::Result Install(const std::string& prefix, const std::string& destdir = "") {
    return Command({ZV_CMAKE_COMMAND, "--install", BinaryDir(), "--prefix", prefix},
                   {{"DESTDIR", destdir.empty() ? std::nullopt : std::optional(destdir)}});
}

// Where one install puts things: DESTDIR and prefix as given, the configuration directory as
// the installed unit names it.
struct Layout {
    std::string name;
    std::string prefix;
    std::string destdir;
    std::string configDir;
};

// Files installed as they are: where they land under the prefix, and their source.
const std::map<std::string, std::string> kShippedFiles = {
    {"share/doc/zovudevoziz/README.md", "README.md"},
    {"share/doc/zovudevoziz/doc/operating.md", "doc/operating.md"},
    {"share/doc/zovudevoziz/doc/migrating.md", "doc/migrating.md"},
    {"share/doc/zovudevoziz/doc/windows.md", "doc/windows.md"},
    {"share/doc/zovudevoziz/doc/developing.md", "doc/developing.md"},
    {"share/doc/zovudevoziz/doc/performance.md", "doc/performance.md"},
    {"share/doc/zovudevoziz/doc/dataflow.svg", "doc/dataflow.svg"},
    {"share/doc/zovudevoziz/doc/main_window.png", "doc/main_window.png"},
    {"share/doc/zovudevoziz/doc/windows_window.png", "doc/windows_window.png"},
    {"share/zovudevoziz/production.sql", "dist/sql/production.sql"},
    {"share/zovudevoziz/lease.sql", "dist/sql/lease.sql"},
    {"share/zovudevoziz/zovudevoziz.rules.yml", "dist/prometheus/zovudevoziz.rules.yml"},
};

TEST(InstallTest, PutsEveryFileInItsPlaceWithItsMode) {
    const TempDir tmp("zv-install");
    const std::string own = (tmp / "own").string();
    const std::vector<Layout> layouts = {
        {"a prefix of its own", own, "", own + "/etc/zovudevoziz"},
        {"the package's /usr", "/usr", (tmp / "usr").string(), "/etc/zovudevoziz"},
        {"/usr/local", "/usr/local", (tmp / "local").string(), "/usr/local/etc/zovudevoziz"},
        {"the root", "/", (tmp / "root").string(), "/etc/zovudevoziz"},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const auto install = Install(layout.prefix, layout.destdir);
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
        const std::string bin = (layout.prefix == "/" ? "" : layout.prefix) + "/bin";
        const std::string service =
            (layout.prefix == "/" ? "" : layout.prefix) + "/libexec/zovudevoziz/zovudevoziz";
        const fs::path root = layout.destdir + (layout.prefix == "/" ? "" : layout.prefix);

        const fs::path program = layout.destdir + bin + "/zovudevoziz";
        EXPECT_EQ(Mode(program), "-rwxr-xr-x");
        const auto version = Command({program.string(), "--version"});
        EXPECT_EQ(version.out, "zovudevoziz " ZV_VERSION "\n") << version.err;
        // The service's program: the same, without the window and without Qt.
        const fs::path headless = layout.destdir + service;
        EXPECT_EQ(Mode(headless), "-rwxr-xr-x");
        EXPECT_EQ(Command({headless.string(), "--version"}).out, "zovudevoziz " ZV_VERSION "\n");
        const auto libraries = Command({"ldd", headless.string()});
        EXPECT_EQ(libraries.exitCode, 0) << libraries.err;
        EXPECT_EQ(libraries.out.find("libQt"), std::string::npos) << libraries.out;
        // The C++ runtime is the system's, shared, as Debian wants: no private copy.
        EXPECT_NE(libraries.out.find("libstdc++.so.6"), std::string::npos) << libraries.out;

        // The password's file: nobody but its owner may read it.
        const fs::path config = layout.destdir + layout.configDir + "/config.ini";
        EXPECT_EQ(Mode(config), "-rw-------");
        EXPECT_EQ(ReadFile(config), ReadFile(SourceDir() + "/dist/config.ini.example"));

        const fs::path unit = root / "lib/systemd/system/zovudevoziz.service";
        EXPECT_EQ(Mode(unit), "-rw-r--r--");
        const std::string text = ReadFile(unit);
        EXPECT_EQ(ExecStart(text),
                  "ExecStart=" + service + " --config " + layout.configDir + "/config.ini");
        EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder left:\n" << text;
        // The template: one instance per configuration file beside config.ini.
        const fs::path instances = root / "lib/systemd/system/zovudevoziz@.service";
        EXPECT_EQ(Mode(instances), "-rw-r--r--");
        const std::string each = ReadFile(instances);
        EXPECT_EQ(ExecStart(each),
                  "ExecStart=" + service + " --config " + layout.configDir + "/%i.ini");
        EXPECT_EQ(each.find('@'), std::string::npos) << "a placeholder left:\n" << each;

        const fs::path manual = root / "share/man/man1/zovudevoziz.1.gz";
        EXPECT_EQ(Mode(manual), "-rw-r--r--");
        EXPECT_EQ(Command({"gzip", "-dc", manual.string()}).out,
                  ReadFile(SourceDir() + "/man/zovudevoziz.1"));
        // The manual's pages, the schema a site creates and the alert rules, as in the source.
        for (const auto& [installed, source] : kShippedFiles) {
            SCOPED_TRACE(installed);
            EXPECT_EQ(Mode(root / installed), "-rw-r--r--");
            EXPECT_EQ(ReadFile(root / installed), ReadFile(SourceDir() + "/" + source));
        }
    }
}

// The pages keep their links where they are installed: each relative link of an installed page
// (to another page, a section of one, or a picture) names an installed file.
TEST(InstallTest, TheInstalledPagesLinksResolve) {
    const TempDir tmp("zv-install");
    const fs::path prefix = tmp / "p";
    ASSERT_EQ(Install(prefix.string()).exitCode, 0);
    const std::regex link(R"(\]\(([^)\s#]*)(#[^)\s]*)?\))");
    int checked = 0;
    for (const auto& [installed, source] : kShippedFiles) {
        if (!installed.ends_with(".md"))
            continue;
        const fs::path page = prefix / installed;
        const std::string text = ReadFile(page);
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            if (target.empty() || target.find(':') != std::string::npos)
                continue;  // a section of the page itself, or an address
            EXPECT_TRUE(fs::is_regular_file(page.parent_path() / target))
                << installed << " links to " << target;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

TEST(InstallTest, KeepsTheSitesConfigIni) {
    const TempDir tmp("zv-install");
    const std::string prefix = (tmp / "p").string();
    ASSERT_EQ(Install(prefix).exitCode, 0);
    const fs::path config = prefix + "/etc/zovudevoziz/config.ini";
    std::ofstream(config, std::ios::binary | std::ios::trunc) << "db\r\nuser\r\nsecret\r\n";

    const auto again = Install(prefix);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadFile(config), "db\r\nuser\r\nsecret\r\n");
    EXPECT_EQ(Mode(config), "-rw-------");
}

TEST(InstallTest, RefusesAPrefixTheUnitCannotName) {
    const TempDir tmp("zv-install");
    for (const std::string name : {"with blank", "with%percent", "with$dollar"}) {
        const std::string prefix = (tmp / name).string();
        const auto install = Install(prefix);
        EXPECT_NE(install.exitCode, 0) << name;
        EXPECT_NE(install.err.find("cannot write the systemd unit"), std::string::npos)
            << install.err;
        EXPECT_FALSE(fs::exists(prefix + "/lib/systemd/system/zovudevoziz.service")) << name;
    }
}

// The Debian package, built once from this build directory into a directory of its own, by the
// script a site builds it with.
struct Package {
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>("zv-package");
    std::string deb;
    std::string error;  // why there is none
};

Package BuildPackage() {
    Package package;
    const fs::path& dir = package.dir->Path();
    const auto cpack = Command(
        {SourceDir() + "/scripts/package", "--from", BinaryDir(), "--output", dir.string()});
    if (cpack.exitCode != 0) {
        package.error = "scripts/package failed:\n" + cpack.out + cpack.err;
        return package;
    }
    // Its last line names the package.
    const auto lines = Lines(cpack.out);
    package.deb = lines.empty() ? "" : lines.back();
    if (!package.deb.starts_with(dir.string() + "/") || !package.deb.ends_with(".deb") ||
        Command({"dpkg-deb", "-e", package.deb, (dir / "control").string()}).exitCode != 0 ||
        Command({"dpkg-deb", "-x", package.deb, (dir / "data").string()}).exitCode != 0) {
        package.error = "no package to unpack:\n" + cpack.out;
    }
    return package;
}

class PackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static const Package built = BuildPackage();
        ASSERT_EQ(built.error, "");
        deb_ = built.deb;
        dir_ = built.dir->Path();
    }

    struct ScriptRun {
        bool overridden = false;      // what `dpkg-statoverride --list` answers
        bool systemdRunning = false;  // what the script's probe for a running systemd finds
        std::string dpkgRoot{};       // DPKG_ROOT: where the script finds the units' links
    };

    // Runs a maintainer script with adduser, dpkg-statoverride and the systemd helpers replaced
    // by stubs that write their command lines to a log; returns the log.
    std::string Script(const std::string& name, const std::vector<std::string>& args,
                       const ScriptRun& how) {
        const TempDir stubs("zv-stubs");
        const std::string log = (stubs / "log").string();
        for (const char* command : {"adduser", "addgroup", "dpkg-statoverride", "systemctl",
                                    "deb-systemd-helper", "deb-systemd-invoke", "useradd"}) {
            const std::string listed = how.overridden ? "exit 0" : "exit 1";
            const std::string stub = std::string("#!/bin/sh\necho \"") + command + " $*\" >> '" +
                                     log + "'\n" + "case \"$1\" in --list) " + listed +
                                     ";; esac\nexit 0\n";
            fs::permissions(stubs.Write(command, stub), fs::perms(0755));
        }
        // The script as shipped; its probe for a running systemd pointed at a directory that
        // exists, when it is to find one.
        std::string script = ReadFile(dir_ / "control" / name);
        if (how.systemdRunning) {
            fs::create_directories(stubs / "systemd");
            for (std::size_t at; (at = script.find("/run/systemd/system")) != std::string::npos;)
                script.replace(at, std::string("/run/systemd/system").size(),
                               (stubs / "systemd").string());
        }
        std::vector<std::string> command = {"sh", "-e", stubs.Write(name, script)};
        command.insert(command.end(), args.begin(), args.end());
        const auto run = Command(
            command,
            {{"PATH", stubs.Path().string() + ":/usr/bin:/bin"},
             {"DPKG_ROOT", how.dpkgRoot.empty() ? std::nullopt : std::optional(how.dpkgRoot)}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return fs::exists(log) ? ReadFile(log) : "";
    }

    std::string deb_;
    fs::path dir_;
};

TEST_F(PackageTest, DependsOnWhatTheProgramLoads) {
    const auto field = Command({"dpkg-deb", "-f", deb_, "Depends"});
    ASSERT_EQ(field.exitCode, 0) << field.err;
    std::set<std::string> packages;
    std::istringstream in(field.out);
    for (std::string item; std::getline(in, item, ',');) {
        std::istringstream words(item);
        std::string name;
        words >> name;
        packages.insert(name);
    }
    for (const char* needed : {"libmariadb3", "libodbc2", "libqt6core6", "libqt6gui6",
                               "libqt6widgets6", "libc6", "libstdc++6", "adduser"}) {
        EXPECT_TRUE(packages.contains(needed)) << needed << " missing from: " << field.out;
    }
}

TEST_F(PackageTest, HoldsTheFilesForUsrAndEtc) {
    std::map<std::string, std::string> modes;
    for (const auto& line : Lines(Command({"dpkg-deb", "-c", deb_}).out)) {
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        words >> mode >> owner >> size >> date >> time >> path;
        if (mode[0] != 'd')
            modes[path] = mode + " " + owner;
    }
    std::map<std::string, std::string> expected = {
        {"./etc/zovudevoziz/config.ini", "-rw------- root/root"},
        {"./usr/bin/zovudevoziz", "-rwxr-xr-x root/root"},
        {"./usr/libexec/zovudevoziz/zovudevoziz", "-rwxr-xr-x root/root"},
        {"./usr/lib/systemd/system/zovudevoziz.service", "-rw-r--r-- root/root"},
        {"./usr/share/doc/zovudevoziz/changelog.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/zovudevoziz/copyright", "-rw-r--r-- root/root"},
        {"./usr/share/lintian/overrides/zovudevoziz", "-rw-r--r-- root/root"},
        {"./usr/lib/systemd/system/zovudevoziz@.service", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/zovudevoziz.1.gz", "-rw-r--r-- root/root"}};
    for (const auto& [installed, source] : kShippedFiles)
        expected["./usr/" + installed] = "-rw-r--r-- root/root";
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(
        ExecStart(ReadFile(dir_ / "data/usr/lib/systemd/system/zovudevoziz.service")),
        "ExecStart=/usr/libexec/zovudevoziz/zovudevoziz --config /etc/zovudevoziz/config.ini");
    // dpkg keeps a changed config.ini across upgrades.
    EXPECT_EQ(ReadFile(dir_ / "control/conffiles"), "/etc/zovudevoziz/config.ini\n");
}

// Debian's own checker: no error, and no warning that the package does not override with a
// reason. Its licence is the project's.
TEST_F(PackageTest, PassesLintian) {
    const auto lintian = Command({"lintian", "--fail-on", "error,warning", deb_});
    EXPECT_EQ(lintian.exitCode, 0) << lintian.out << lintian.err;
    const std::string copyright = ReadFile(dir_ / "data/usr/share/doc/zovudevoziz/copyright");
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos)
        << copyright;
    EXPECT_NE(copyright.find("\n .\n THE SOFTWARE IS PROVIDED"), std::string::npos) << copyright;
    const auto changelog =
        Command({"gzip", "-dc", (dir_ / "data/usr/share/doc/zovudevoziz/changelog.gz").string()});
    EXPECT_TRUE(changelog.out.starts_with("zovudevoziz (" ZV_VERSION ") ")) << changelog.out;
}

TEST_F(PackageTest, ConfiguringCreatesTheUserAndNeverEnablesOrStarts) {
    const std::string fresh =
        Script("postinst", {"configure", ""}, {.overridden = false, .systemdRunning = true});
    EXPECT_NE(fresh.find("adduser --quiet --system --group "), std::string::npos) << fresh;
    EXPECT_NE(fresh.find(" zovudevoziz\n"), std::string::npos) << fresh;
    // Owned by the service user, mode 0600: it alone reads the password.
    EXPECT_NE(fresh.find("dpkg-statoverride --update --add zovudevoziz zovudevoziz 0600 "
                         "/etc/zovudevoziz/config.ini\n"),
              std::string::npos)
        << fresh;
    for (const char* word : {"enable", " start", "restart", "useradd"})
        EXPECT_EQ(fresh.find(word), std::string::npos) << word << " in:\n" << fresh;

    // An upgrade, or a site that chose other rights: its override stays.
    const std::string again = Script("postinst", {"configure", "0.0.9"}, {.overridden = true});
    EXPECT_EQ(again.find("--add"), std::string::npos) << again;
    EXPECT_EQ(again.find("enable"), std::string::npos) << again;
}

// An upgrade restarts what runs of the service and of the template's instances (a pattern that
// systemctl matches against the loaded units), so that none runs the old program.
TEST_F(PackageTest, UpgradingRestartsTheServiceAndEveryRunningInstance) {
    const std::string upgrade =
        Script("postinst", {"configure", "0.0.9"}, {.overridden = true, .systemdRunning = true});
    EXPECT_NE(upgrade.find("deb-systemd-invoke try-restart zovudevoziz.service "
                           "zovudevoziz@*.service\n"),
              std::string::npos)
        << upgrade;
    EXPECT_EQ(upgrade.find(" start"), std::string::npos) << upgrade;
    EXPECT_EQ(Script("prerm", {"upgrade", "0.1.1"}, {.systemdRunning = true}), "");
}

// A removal stops the service and every instance, and removes the links that enable them: an
// instance left enabled would fail at every boot once its template is gone. Other units' links
// stay; an upgrade removes nothing.
TEST_F(PackageTest, RemovingStopsAndDisablesTheServiceAndEveryInstance) {
    const TempDir root("zv-root");
    const fs::path system = root / "etc/systemd/system";
    const std::vector<fs::path> instances = {
        system / "multi-user.target.wants/zovudevoziz@plant2.service",
        system / "multi-user.target.wants/zovudevoziz@plant-3.service",
        system / "graphical.target.wants/zovudevoziz@office.service"};
    const fs::path other = system / "multi-user.target.wants/ssh.service";
    for (const fs::path& link : instances) {
        fs::create_directories(link.parent_path());
        fs::create_symlink("/usr/lib/systemd/system/zovudevoziz@.service", link);
    }
    fs::create_symlink("/usr/lib/systemd/system/ssh.service", other);

    EXPECT_EQ(Script("prerm", {"upgrade", "0.1.1"}, {.dpkgRoot = root.Path().string()}), "");
    for (const fs::path& link : instances)
        EXPECT_TRUE(fs::is_symlink(link)) << link;

    const std::string remove =
        Script("prerm", {"remove"}, {.systemdRunning = true, .dpkgRoot = root.Path().string()});
    EXPECT_NE(remove.find("deb-systemd-invoke stop zovudevoziz.service zovudevoziz@*.service\n"),
              std::string::npos)
        << remove;
    EXPECT_NE(remove.find("deb-systemd-helper disable zovudevoziz.service\n"), std::string::npos)
        << remove;
    for (const fs::path& link : instances)
        EXPECT_FALSE(fs::is_symlink(link)) << link;
    EXPECT_TRUE(fs::is_symlink(other));
}

TEST_F(PackageTest, PurgingDropsTheOverride) {
    const std::string purge = Script("postrm", {"purge"}, {.overridden = true});
    EXPECT_NE(purge.find("dpkg-statoverride --remove /etc/zovudevoziz/config.ini"),
              std::string::npos)
        << purge;
    EXPECT_EQ(Script("postrm", {"remove"}, {.overridden = true}).find("--remove"),
              std::string::npos);
}

}  // namespace
}  // namespace zv::test
