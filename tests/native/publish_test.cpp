// The publishing tool: name rules, published trees, links, and signed releases held against
// openssl's own command line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tools/file_jobs.h"
#include "tools/publish.h"
#include "tools/publish_names.h"
#include "tools/signing.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::string bytes;
    return ReadWholeFile(path, &bytes) ? bytes : "(unreadable)";
}

void WriteBytes(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(WriteWholeFile(path, content)) << path;
}

fs::path MakeTempDir(const std::string& name) {
    std::string pattern = "/tmp/" + name + ".XXXXXX";
    return mkdtemp(&pattern[0]) != nullptr ? pattern : "/nonexistent";
}

void Openssl(const std::string& arguments) {
    ASSERT_EQ(system(("openssl " + arguments + " 2>/dev/null").c_str()), 0) << arguments;
}

class PublishTree : public ::testing::Test {
protected:
    // One RSA 3072 pair made by openssl's command line, for every signing test.
    static void SetUpTestSuite() {
        keys = MakeTempDir("skh_release_key").string();
        Openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out " + keys + "/k.pem");
        Openssl("pkey -in " + keys + "/k.pem -pubout -outform DER -out " + keys + "/k.der");
    }
    static void TearDownTestSuite() { fs::remove_all(keys); }
    void TearDown() override { fs::remove_all(root); }

    int Publish(const std::string& version = "", const std::string& key = "") {
        report.str("");
        errors.str("");
        return PublishClient({client.string(), out.string(), version, 2, key}, report, errors);
    }
    int Verify(const std::string& key = "", const std::string& launcherKey = "") {
        report.str("");
        errors.str("");
        return VerifyTree(out.string(), 2, key, launcherKey, report, errors);
    }
    void ExpectVerifyFinds(const std::string& message, const std::string& key = "") {
        EXPECT_EQ(Verify(key), kExitProblems) << message;
        EXPECT_NE(errors.str().find(message), std::string::npos) << errors.str();
    }
    fs::path Served(const std::string& path) const { return out / "skh-full" / path; }

    // PKCS#1 v1.5 signatures are deterministic: the tool must write exactly this line.
    std::string OpensslSignatureLine(const std::string& message) {
        WriteBytes(root / "message", message);
        Openssl("dgst -sha256 -hex -r -sign " + privateKey + " -out " + (root / "sig").string() +
                " " + (root / "message").string());
        return "#@signature " + ReadBytes(root / "sig").substr(0, 768);
    }

    static inline std::string keys;
    const std::string privateKey = keys + "/k.pem", publicKey = keys + "/k.der";
    const fs::path root = MakeTempDir("skh_publish_test"), client = root / "client",
                   out = root / "www";
    std::ostringstream report, errors;
};

}  // namespace

TEST(PublishNames, Utf8BecomesWindows1252OrIsRefused) {
    std::string out;
    ASSERT_TRUE(
        Utf8ToWindows1252("\xE2\x82\xAC\xE2\x80\x93\xE2\x84\xA2\xC5\xB8\xC3\xBF\xC3\xA9", &out));
    EXPECT_EQ(out, "\x80\x96\x99\x9F\xFF\xE9");
    // CJK, a C1 control (no byte in 1252), 8-bit already, over-long "/", a surrogate, cut.
    for (const char* bad : {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xC2\x81", "caf\xE9", "\xC0\xAF",
                            "\xED\xA0\x80", "ab\xC3"})
        EXPECT_FALSE(Utf8ToWindows1252(bad, &out)) << PrintableName(bad);
}

TEST(PublishNames, PathsTheLauncherCanFetchAndStore) {
    for (const char* good :
         {"dir one/a b.txt", "caf\xE9/#notes ~1.txt", ".hidden/x", "data/version.txt"})
        EXPECT_EQ(PublishedPathProblem(good), "") << PrintableName(good);
    for (const char* bad :
         {"a|b", "a\nb", "a\rb", "a\tb", "#top", "c:x", "a\\b", "a?b", "a*b", "a<b", "d/nul.txt",
          "Version.txt", "manifest.txt", "x/../y", "..", "name.", "dir /x", "/abs", ""}) {
        EXPECT_NE(PublishedPathProblem(bad), "") << PrintableName(bad);
    }
    // 259 characters with the assumed game folder in front, and one more.
    size_t room = 259 - strlen(kAssumedGameDir);
    EXPECT_EQ(PublishedPathProblem("d/" + std::string(room - 2, 'x')), "");
    EXPECT_NE(PublishedPathProblem("d/" + std::string(room - 1, 'x')), "");
}

TEST(PublishNames, LinesVersionLimitsAndCaseFolding) {
    EXPECT_EQ(ManifestLine("a b/c", 52428800, "00ff", false), "a b/c|52428800|00ff\n");
    EXPECT_EQ(ManifestLine("big.pak", 52428801, "00ff", false), "big.pak|52428801|big\n");
    EXPECT_EQ(VersionProblem(std::string(127, 'v')), "");
    for (const std::string& bad : {std::string(128, 'v'), std::string(), std::string("1\r")})
        EXPECT_NE(VersionProblem(bad), "") << bad;
    EXPECT_EQ(FirstLine("7\r\nrest"), "7");
    EXPECT_EQ(FoldCaseWindows1252("Caf\xE9/\x9A"), FoldCaseWindows1252("CAF\xC9/\x8A"));
    EXPECT_NE(FoldCaseWindows1252("\xF7"), FoldCaseWindows1252("\xD7"));  // ÷ and × are no pair
}

TEST_F(PublishTree, ServesTheClientUnderItsManifestBytesAndVerifyFindsChanges) {
    WriteBytes(client / "Data2/\xE2\x82\xAC.dat", "euro");
    WriteBytes(client / "bin/SKH2026_Patcher.exe", "hello");
    WriteBytes(client / "data/empty.bin", "");
    WriteBytes(client / "dir one/sub/a b.txt", "abc");
    fs::create_symlink("../dir one/sub/a b.txt", client / "data/alias.txt");
    // The launcher's own files, left out in any case of their names.
    for (const char* own : {"skh2026_patcher.EXE", "SKH2026_Patcher.new.exe", "_SKH_update.bat",
                            "SKH2026_patch.state"})
        WriteBytes(client / own, "MZ own");

    ASSERT_EQ(Publish(), kExitOk) << errors.str();
    // Known SHA-1 answers (sha1sum), the names in Windows-1252, sorted by bytes.
    EXPECT_EQ(ReadBytes(Served("manifest.txt")),
              "Data2/\x80.dat|4|0eb8b4484399e1de23588be80cdb85ee416ffbea\n"
              "bin/SKH2026_Patcher.exe|5|aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d\n"
              "data/alias.txt|3|a9993e364706816aba3e25717850c26c9cd0d89d\n"
              "data/empty.bin|0|da39a3ee5e6b4b0d3255bfef95601890afd80709\n"
              "dir one/sub/a b.txt|3|a9993e364706816aba3e25717850c26c9cd0d89d\n");
    // Served under the manifest's own bytes, where a web server decoding the launcher's %XX
    // request looks, and nothing else: verify reports unlisted files.
    ASSERT_EQ(Verify(), kExitOk) << errors.str();

    WriteBytes(Served("Data2/\x80.dat"), "Euro");
    fs::remove(Served("data/empty.bin"));
    WriteBytes(Served("data/alias.txt"), "abcd");
    WriteBytes(Served("extra.txt"), "?");
    fs::remove(Served("version.txt"));
    EXPECT_EQ(Verify(), kExitProblems);
    for (const char* found :
         {"\"Data2/\\x80.dat\": SHA-1", "\"data/empty.bin\": listed, but missing",
          "\"data/alias.txt\": size is 4 bytes, the manifest says 3", "\"extra.txt\": not listed",
          "\"version.txt\": missing"})
        EXPECT_NE(errors.str().find(found), std::string::npos) << found << "\n" << errors.str();
}

TEST_F(PublishTree, RefusedNamesAndLinksAreNamedAndNothingIsPublished) {
    fs::create_directories(client / "empty folder");
    EXPECT_EQ(Publish(), kExitUsage);  // an empty manifest reads like a failed download
    WriteBytes(client / "Good.txt", "fine");
    ASSERT_EQ(Publish("v1"), kExitOk);
    const std::string servedManifest = ReadBytes(Served("manifest.txt"));
    const std::string outside = (root / "secret.txt").string();
    WriteBytes(outside, "not for players");

    // One name from each kind of check: a path rule, UTF-8, case against a file and against
    // a folder, and a link to a file outside the client.
    for (const char* name : {"dir/bad|bar.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "good.txt",
                             "maps/x.pak", "peek.txt"}) {
        fs::remove_all(client);
        WriteBytes(client / "Good.txt", "changed");
        WriteBytes(client / "Maps/ok.pak", "fine");
        if (std::string(name) == "peek.txt")
            fs::create_symlink(outside, client / name);
        else
            WriteBytes(client / name, "x");
        EXPECT_EQ(Publish("v2"), kExitProblems) << name;
        EXPECT_NE(errors.str().find("\"" + PrintableName(name) + "\""), std::string::npos);
        // The old tree stays served, and no staging folder is left behind.
        EXPECT_EQ(ReadBytes(Served("manifest.txt")), servedManifest);
        EXPECT_EQ(ReadBytes(Served("version.txt")), "v1\n");
        EXPECT_FALSE(fs::exists(out / ".skh-full.new"));
    }
    EXPECT_NE(errors.str().find("a link to \"" + outside + "\""), std::string::npos);
}

TEST_F(PublishTree, VersionsBumpAndAChangedClientNeedsANewOne) {
    WriteBytes(client / "a.txt", "one");
    WriteBytes(client / "b.txt", "bee");
    ASSERT_EQ(Publish(), kExitOk);
    ASSERT_EQ(Publish(), kExitOk);
    EXPECT_EQ(ReadBytes(Served("version.txt")), "2\n");
    // Other files under the same version are refused.
    WriteBytes(client / "a.txt", "two");
    fs::remove(client / "b.txt");
    EXPECT_EQ(Publish("2"), kExitUsage);
    EXPECT_EQ(ReadBytes(Served("a.txt")), "one");
    // A file gone from the client is gone from the served tree.
    ASSERT_EQ(Publish("1.0.9"), kExitOk);
    EXPECT_FALSE(fs::exists(Served("b.txt")));
    ASSERT_EQ(Publish(), kExitOk);
    EXPECT_EQ(ReadBytes(Served("version.txt")), "1.0.10\n");
    ASSERT_EQ(Publish("v99999999999999999999"), kExitOk);
    ASSERT_EQ(Publish(), kExitOk);
    EXPECT_EQ(ReadBytes(Served("version.txt")), "v100000000000000000000\n");
    ASSERT_EQ(Publish("beta"), kExitOk);
    EXPECT_EQ(Publish(), kExitUsage);
    EXPECT_NE(errors.str().find("--version"), std::string::npos);
}

TEST_F(PublishTree, KeygenPairAndSignedManifestsAsOpensslSignsThem) {
    const std::string made = (root / "keys").string(), madePrivate = made + "/release_private.pem",
                      madePublic = made + "/release_public.der";
    ASSERT_EQ(MakeKeyPair(made, report, errors), kExitOk) << errors.str();
    const std::string pem = ReadBytes(madePrivate);
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);  // PKCS#8, not encrypted
    EXPECT_EQ(fs::status(madePrivate).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    Openssl("pkey -in " + madePrivate + " -pubout -outform DER -out " + made + "/derived.der");
    EXPECT_EQ(ReadBytes(madePublic), ReadBytes(made + "/derived.der"));
    EXPECT_EQ(MakeKeyPair(made, report, errors), kExitProblems);
    EXPECT_EQ(ReadBytes(madePrivate), pem);

    WriteBytes(client / "a.txt", "abc");
    WriteBytes(client / "big.pak", "");
    fs::resize_file(client / "big.pak", 52428801);  // sparse zeros, just above the hash limit
    ASSERT_EQ(Publish("2026.1", privateKey), kExitOk) << errors.str();
    const std::string body =
        "#@sequence 1\n#@version 2026.1\n"
        "a.txt|3|a9993e364706816aba3e25717850c26c9cd0d89d\n"
        "big.pak|52428801|390859d3b1d67cefd03364e66b885bc13ba8a371\n";
    EXPECT_EQ(ReadBytes(Served("manifest.txt")), body + OpensslSignatureLine(body) + "\n");
    EXPECT_EQ(Verify(publicKey), kExitOk) << errors.str();
    ExpectVerifyFinds("signature does not match", madePublic);
    // After a key change the offer is the launcher that brought the new key, under the old.
    WriteBytes(made + "/new.exe", "MZ" + std::string(62, 'x'));
    ASSERT_EQ(ShipLauncher({"7", madePrivate, made + "/new.exe", out.string()}, report, errors),
              kExitOk);
    ExpectVerifyFinds("\"skh-share/patcher_version.txt\": the signature", publicKey);
    EXPECT_EQ(Verify(publicKey, madePublic), kExitOk) << errors.str();

    // Republishing the same files under the same version still counts up.
    ASSERT_EQ(Publish("2026.1", privateKey), kExitOk) << errors.str();
    EXPECT_EQ(ReadBytes(Served("manifest.txt")).rfind("#@sequence 2\n#@version 2026.1\n", 0), 0u);
    fs::remove(client / "big.pak");
    ASSERT_EQ(Publish("", privateKey), kExitOk) << errors.str();
    const std::string manifest = ReadBytes(Served("manifest.txt"));
    EXPECT_EQ(manifest.rfind("#@sequence 3\n#@version 2026.2\n", 0), 0u);

    std::string altered = manifest;
    altered[11] = '0';  // "#@sequence 0": still well formed, no longer what was signed
    WriteBytes(Served("manifest.txt"), altered);
    ExpectVerifyFinds("\"manifest.txt\": the signature does not match", publicKey);
    WriteBytes(Served("manifest.txt"), manifest);
    WriteBytes(Served("version.txt"), "2026.9\n");
    ExpectVerifyFinds("\"version.txt\": differs from the signed version \"2026.2\"", publicKey);
    WriteBytes(Served("manifest.txt"), manifest.substr(0, 60));  // its sequence is lost
    EXPECT_EQ(Publish("", privateKey), kExitProblems);
}

TEST_F(PublishTree, LauncherOfferSignedOverBuildAndExecutable) {
    const std::string exe = "MZ" + std::string(62, '\x90');
    auto ship = [&](const std::string& build, const std::string& bytes, const std::string& key) {
        WriteBytes(root / "new.exe", bytes);
        return ShipLauncher({build, key, (root / "new.exe").string(), out.string()}, report,
                            errors);
    };
    for (const char* build : {"0", "-6", "6x", "", "2147483648"})
        EXPECT_EQ(ship(build, exe, privateKey), kExitUsage) << build;
    for (const std::string& notLauncher : {exe.substr(0, 63), "NZ" + exe.substr(2)})
        EXPECT_EQ(ship("6", notLauncher, privateKey), kExitProblems) << notLauncher;
    const fs::path share = out / "skh-share";
    EXPECT_FALSE(fs::exists(share));

    ASSERT_EQ(ship("6", exe, ""), kExitOk) << errors.str();
    EXPECT_EQ(ReadBytes(share / "patcher_version.txt"), "6\n");
    ASSERT_EQ(ship("6", exe, privateKey), kExitOk) << errors.str();
    EXPECT_EQ(ReadBytes(share / "SKH2026_Patcher.exe"), exe);
    EXPECT_EQ(ReadBytes(share / "patcher_version.txt"),
              "6\n" + OpensslSignatureLine("#@build 6\n" + exe) + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(share), fs::directory_iterator()), 2);

    WriteBytes(client / "a.txt", "abc");
    ASSERT_EQ(Publish("", privateKey), kExitOk) << errors.str();
    EXPECT_EQ(Verify(publicKey), kExitOk) << errors.str();
    EXPECT_NE(report.str().find("build 6 is signed"), std::string::npos);
    WriteBytes(share / "SKH2026_Patcher.exe", exe + "!");
    ExpectVerifyFinds("\"skh-share/patcher_version.txt\": the signature does not match", publicKey);
}
