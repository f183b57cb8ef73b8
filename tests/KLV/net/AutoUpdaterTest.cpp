// Update packages fetched from the loopback HTTP peer: only a package that verifies is
// installed, and a refused one leaves the installation as it was.

#include "KLV/AutoUpdater.h"

#include "UpdateSite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using trv::test::UpdateSite;

// Gives each test its own site, installation and download folder, so that files changed by one do
// not reach the next. The installation starts with one old file, which tells an update that was
// applied from one that was refused.
class AutoUpdaterTest : public ::testing::Test
{
  public:
    AutoUpdaterTest()
    {
        fs::create_directories(target / "bin");
        fs::create_directories(downloads);
        WriteInstalled("bin/data.txt", "old data");
        // The result is the path of a key file, which is passed to the updater on each Install.
        // The second key signs packages that this one must not accept.
        publicKey = site.MakeKey("site");
        site.MakeKey("other");
    }

    void WriteInstalled(const std::string& name, const std::string& bytes) const
    {
        trv::test::WriteFileBytes(target / name, bytes);
    }
    std::string Installed(const std::string& name) const
    {
        return UpdateSite::Read((target / name).string());
    }
    // Serves the package and its signature by `keyName`.
    void Publish(const std::string& package, const std::string& bytes,
                 const std::string& keyName = "site") const
    {
        site.Serve(package, bytes);
        // The signature covers the exact bytes of the package and is served under the package's
        // name with .sig added.
        site.Serve(package + ".sig", site.Sign(keyName, bytes));
    }
    // Takes the expected SHA-256 from the caller, so a test can serve one package and announce the
    // hash of another.
    int Install(const std::string& package, const std::string& sha256, int kind = 0)
    {
        return updater.InstallUpdate(site.Url(), package, downloads.string() + "/", target.string(),
                                     kind, {sha256, publicKey});
    }

    UpdateSite site{"updater"};
    // Members are initialised in the order of their declaration, and target and downloads are
    // built from this folder's path. It has to stay above them.
    trv::test::TempFolder folder{"trv_updater"};
    fs::path target = folder.Path() / "install";
    fs::path downloads = folder.Path() / "downloads";
    std::string publicKey;
    CAutoUpdater updater;
};

TEST_F(AutoUpdaterTest, VersionsCompareNumericallyPartByPart)
{
    // As text "5.9" would sort above "5.10", so the parts have to be compared as numbers. Missing
    // parts count as 0, which makes 5.2 equal to 5.2.0.0.
    EXPECT_GT(ParseFileVersion("5.10.0.0"), ParseFileVersion("5.9.9.9"));
    EXPECT_EQ(ParseFileVersion("5.2"), ParseFileVersion("5.2.0.0"));
    EXPECT_EQ(ParseFileVersion("5.10.0.1").Text(), "5.10.0.1");
    EXPECT_EQ(TFileVersion{}.InstalledText(), " _ _ _ _ _ ");
}

TEST_F(AutoUpdaterTest, ASignedPackageIsInstalledInPlace)
{
    // The installation has no bin/plugins folder, so installing the second entry also has to
    // create it.
    const std::string package =
        site.Zip({{"bin/data.txt", "new data"}, {"bin/plugins/extra.txt", "extra"}});
    Publish("Pack.zip", package);
    ASSERT_EQ(Install("Pack.zip", site.Sha256(package)), CAutoUpdater::kInstalled);
    EXPECT_EQ(Installed("bin/data.txt"), "new data");
    EXPECT_EQ(Installed("bin/plugins/extra.txt"), "extra");
    // Nothing of the installation is left behind: no staging, no backups, no package.
    EXPECT_FALSE(fs::exists(target.string() + ".update-staging"));
    EXPECT_FALSE(fs::exists(target / "bin/data.txt.update-backup"));
    EXPECT_FALSE(fs::exists(downloads / "Pack.zip"));
}

TEST_F(AutoUpdaterTest, APackageThatDoesNotVerifyChangesNothing)
{
    // One entry replaces an installed file and one adds a new file, so a package applied in part
    // would show in either.
    const std::string good = site.Zip({{"bin/data.txt", "new data"}, {"bin/new.txt", "new"}});
    std::string flipped = good;
    // One bit changes and the length stays the same, so a check of the size would not notice.
    flipped[flipped.size() / 2] ^= 0x01;
    // Each case serves what it needs and gives the package whose SHA-256 is published.
    struct Case
    {
        const char* name;
        // The fixture is passed in so that the cases can reach its site and its key path, also
        // those that capture nothing.
        std::function<std::string(AutoUpdaterTest&)> serve;
    };
    const Case cases[] = {
        {"flipped byte",
         [&](AutoUpdaterTest& t) {
             t.site.Serve("Pack.zip", flipped);
             t.site.Serve("Pack.zip.sig", t.site.Sign("site", good));
             // Both the hash and the signature belong to the good package, so the flipped one
             // matches neither.
             return good;
         }},
        {"wrong SHA-256",
         [&](AutoUpdaterTest& t) {
             t.Publish("Pack.zip", good);
             // The signature is valid here, so the hash alone has to stop the package.
             return std::string("something else");
         }},
        {"signed by another key",
         [&](AutoUpdaterTest& t) {
             // Here the hash matches and the signature is well formed, but it comes from a key the
             // updater was not given.
             t.Publish("Pack.zip", good, "other");
             return good;
         }},
        {"missing key file",
         [&](AutoUpdaterTest& t) {
             t.Publish("Pack.zip", good);
             // Changes the fixture's key path, which the loop below puts back after the install.
             t.publicKey += ".missing";
             return good;
         }},
        {"no signature",
         [&](AutoUpdaterTest& t) {
             t.site.Serve("Pack.zip", good);
             t.site.Serve("Pack.zip.sig", "");
             return good;
         }},
        {"download cut half-way",
         [&](AutoUpdaterTest& t) {
             // The last argument makes the site break off the transfer. Hash and signature are
             // those of the full package.
             t.site.Serve("Pack.zip", good, true);
             t.site.Serve("Pack.zip.sig", t.site.Sign("site", good));
             return good;
         }},
        {"entry leaving the target",
         [](AutoUpdaterTest& t) {
             // Hash and signature both match, so the entry's name is the reason to refuse. The
             // first entry is harmless and comes earlier, so the names have to be checked before
             // anything is put in place. The entry ../x would land in the folder above the target,
             // where the loop looks for it.
             const std::string bad = t.site.Zip({{"bin/data.txt", "x"}, {"../x", "x"}});
             t.Publish("Pack.zip", bad);
             return bad;
         }},
        {"absolute entry",
         [](AutoUpdaterTest& t) {
             const std::string bad = t.site.Zip({{"bin/data.txt", "x"}, {"/etc/x", "x"}});
             t.Publish("Pack.zip", bad);
             return bad;
         }},
        {"not a zip",
         [](AutoUpdaterTest& t) {
             // Hash and signature fit this text, so the install gets past both and fails on
             // opening the archive.
             t.Publish("Pack.zip", "not a zip at all");
             return std::string("not a zip at all");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = publicKey;
        // Has to run before the install, since it serves the files and may change publicKey.
        const std::string published = c.serve(*this);
        EXPECT_EQ(Install("Pack.zip", site.Sha256(published)), CAutoUpdater::kDownloadFailed);
        publicKey = key;
        // The installation is shared by all the cases, so these checks also make sure that the
        // next case starts from the old state.
        EXPECT_EQ(Installed("bin/data.txt"), "old data");
        EXPECT_FALSE(fs::exists(target / "bin/new.txt"));
        EXPECT_FALSE(fs::exists(target.string() + ".update-staging"));
        EXPECT_FALSE(fs::exists(folder.Path() / "x"));
    }
}

TEST_F(AutoUpdaterTest, AnAddressThatDoesNotOpenIsTwo)
{
    // Nothing is expected to listen on port 1 of the loopback address, so the connection itself
    // fails. The empty hash and key do not matter, because there is no package to check against
    // them.
    const int result = updater.InstallUpdate("http://127.0.0.1:1/", "Pack.zip",
                                             downloads.string() + "/", target.string(), 0, {});
    EXPECT_EQ(result, CAutoUpdater::kNotOpened);
    // -1 means that the site could not be reached, and 0 below means that it was reached but the
    // file could not be fetched.
    EXPECT_EQ(updater.DownloadVersionFile((downloads / "v.txt").string(), "http://127.0.0.1:1/v"),
              -1);
    // A missing file on a reachable site is a failed download, and nothing is kept.
    EXPECT_EQ(updater.DownloadVersionFile((downloads / "v.txt").string(), site.Url("none.txt")), 0);
    EXPECT_FALSE(fs::exists(downloads / "v.txt"));
}

TEST_F(AutoUpdaterTest, TheExecutablesPackageBacksTheProgramUp)
{
    const fs::path executable = target / "bin/trevantor";
    WriteInstalled("bin/trevantor", "old program");
    WriteInstalled("bin/trevantor.bak", "older backup");
    // Tells the updater which file is the program to back up and restore.
    updater.SetExecutablePath(executable.string());

    // A package without the program: the backup comes back in its place.
    const std::string data = site.Zip({{"bin/data.txt", "new data"}});
    Publish("TrevantorUpdatePack.zip", data);
    ASSERT_EQ(Install("TrevantorUpdatePack.zip", site.Sha256(data), CAutoUpdater::kKindExecutable),
              CAutoUpdater::kInstalled);
    // The program was moved to the backup, replacing "older backup", and moved back because the
    // package brought no new one. So its old text is in place and no backup remains.
    EXPECT_EQ(Installed("bin/trevantor"), "old program");
    EXPECT_FALSE(fs::exists(target / "bin/trevantor.bak"));

    // A package with it: the new program, runnable as the package stored it, and the old one as
    // the backup.
    WriteInstalled("bin/trevantor.bak", "older backup");
    // The updater starts the new program before it keeps it, so the package needs something that
    // runs. This script ends with 0, while the one further down ends with 3 and is refused.
    const std::string starts = "#!/bin/sh\necho trevantor 5.10.0.0\n";
    // The second list sets the file mode stored in the archive. An installed script without its
    // execute bits could not be started.
    const std::string program = site.Zip({{"bin/trevantor", starts}}, {{"bin/trevantor", 0750}});
    Publish("TrevantorUpdatePack.zip", program);
    ASSERT_EQ(
        Install("TrevantorUpdatePack.zip", site.Sha256(program), CAutoUpdater::kKindExecutable),
        CAutoUpdater::kInstalled);
    EXPECT_EQ(Installed("bin/trevantor"), starts);
    // The mask leaves out bits such as setuid. The flags on the right add up to 0750: all rights
    // for the owner, read and execute for the group and nothing for others.
    EXPECT_EQ(fs::status(executable).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The backup is the program that was just replaced, and "older backup" is gone.
    EXPECT_EQ(Installed("bin/trevantor.bak"), "old program");

    // A program that does not start is taken out again and the running one put back.
    const std::string fails =
        site.Zip({{"bin/trevantor", "#!/bin/sh\nexit 3\n"}}, {{"bin/trevantor", 0755}});
    Publish("TrevantorUpdatePack.zip", fails);
    EXPECT_EQ(Install("TrevantorUpdatePack.zip", site.Sha256(fails), CAutoUpdater::kKindExecutable),
              CAutoUpdater::kDownloadFailed);
    // The script from the previous step is the running program by now, so that is what has to come
    // back. It was moved from the backup, so no backup is left, not even the one with "old
    // program".
    EXPECT_EQ(Installed("bin/trevantor"), starts);
    EXPECT_FALSE(fs::exists(target / "bin/trevantor.bak"));
}

} // namespace
