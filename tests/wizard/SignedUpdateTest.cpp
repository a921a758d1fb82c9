// Copies of the shipped Tidewell.exe, one carrying a test publisher's key and one without a key,
// updating a program folder of their own unattended (-S) from a server on 127.0.0.1 that plays
// every trick a hostile network can: changed lists, foreign or malleated signatures, none at
// all, files that are not the listed ones, stale lists.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/core/Paths.h"
#include "common/crypto/Digest.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSigner.h"
#include "tests/updatelist/ListCheckFixture.h"
#include "tests/wizard/UpdaterRun.h"
#include "tidewell/record/SessionRecord.h"
#include "tidewell/updatelist/ErrorCodes.h"
#include "tidewell/updatelist/ListSignature.h"
#include "tidewell/updatelist/UpdateServer.h"

using namespace qv;
using namespace qv::tidewell;
using namespace qv::test;

namespace {

const std::string kSigPath = std::string(kUpdateListPath) + kSignatureSuffix;
const std::string kOldHelp = "old help";
const std::string kHelp = PatternBody(70000);
const std::string kReadme = "Read me.\r\n";

// What the server hands out for one run.
struct Release {
    std::string serial = "7";
    std::string helpBody = kHelp;   // served for the help file
    bool helpSha256 = true;         // the help entry names its SHA-256
    std::string listChange;         // the list as served gets this instead of "About Help"
    enum { Own, OtherKey, SPlusL, None } signature = Own;
};

std::string ListFor(const TestHttpServer& server, const Release& r) {
    auto entry = [&](const std::string& name, const std::string& product, const std::string& dest,
                     const std::string& bytes, bool sha) {
        return "  <file><filename>" + name + "</filename><version>5.1.1</version><productname>" + product +
               "</productname><description>About " + product + "</description><filepath>" +
               server.Url("/files/" + name) + "</filepath><filesize>" + std::to_string(bytes.size()) +
               "</filesize>" + (sha ? "<sha256>" + HexText(Sha256(bytes)) + "</sha256>" : "") + "<destfile>" + dest +
               "</destfile><force>0</force><defaultdownload>1</defaultdownload></file>\r\n";
    };
    std::string header = "<name>Quorvane updates</name>\r\n<productname>Quorvane</productname>\r\n"
                         "<productversion>5.1.1</productversion>\r\n<filecount>2</filecount>\r\n"
                         "<terminate></terminate>\r\n<terminatemsg></terminatemsg>\r\n<serial>" +
                         r.serial + "</serial>\r\n";
    // The help file comes first: when it is refused, nothing at all has been installed.
    return ListXml(entry("Quorvane.chm", "Help", "\\Help\\Quorvane.chm", kHelp, r.helpSha256) +
                       entry("Readme.txt", "Read me", "Readme.txt", kReadme, true),
                   header);
}

class SignedUpdateTest : public ListCheckFixture {
protected:
    void SetUp() override {
        ListCheckFixture::SetUp();
        keyed = MakeTempFolder("keyed");
        keyless = MakeTempFolder("keyless");
        for (const std::string& folder : {keyed, keyless})
            ASSERT_TRUE(CopyFileA((ShippedProgramFolder() + "Tidewell.exe").c_str(), (folder + "Tidewell.exe").c_str(),
                                  FALSE));
        ASSERT_TRUE(SetUpdateKey(keyed + "Tidewell.exe", publisher.PublicKey()));
        // The repository's "no key", whatever key this build carries.
        ASSERT_TRUE(SetUpdateKey(keyless + "Tidewell.exe", std::string(32, '\0')));
    }
    void TearDown() override {
        server.Stop();
        RemoveFolderTree(keyed);
        RemoveFolderTree(keyless);
    }

    // The program folder as installed: the old help file, no read-me; the versions to match.
    void Reset(const std::string& folder, int32_t listSerial) {
        RemoveFolderTree(folder + "Help");
        DeleteFileA((folder + "Readme.txt").c_str());
        CreateDirectoryA((folder + "Help").c_str(), nullptr);
        WriteFile(folder + "Help\\Quorvane.chm", kOldHelp);
        Install({{"Quorvane.chm", "5.1.0"}});
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kTidewellKeyPath);
        PointAt("http://127.0.0.1:" + std::to_string(server.Port()));
        if (listSerial > 0) {
            tidewell.Open().WriteInteger("ListSerial", listSerial);
            tidewell.Close();
        }
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void Publish(const Release& r) {
        std::string list = ListFor(server, r);
        HttpReply listReply, help, readme;
        listReply.body = list;
        if (!r.listChange.empty()) listReply.body.replace(listReply.body.find("About Help"), 10, r.listChange);
        server.Serve(kUpdateListPath, listReply);
        if (r.signature != Release::None) {
            HttpReply sig;
            sig.body = (r.signature == Release::OtherKey ? other : publisher).SignatureFile(list);
            if (r.signature == Release::SPlusL) sig.body = WithSPlusL(sig.body);
            server.Serve(kSigPath, sig);
        } else {
            HttpReply missing;
            missing.status = 404;
            missing.reason = "Not Found";
            server.Serve(kSigPath, missing);
        }
        help.body = r.helpBody;
        server.Serve("/files/Quorvane.chm", help);
        readme.body = kReadme;
        server.Serve("/files/Readme.txt", readme);
    }
    // Installed in full, the versions recorded.
    void ExpectInstalled(const std::string& folder) {
        EXPECT_EQ(kHelp, ReadAll(folder + "Help\\Quorvane.chm"));
        EXPECT_EQ(kReadme, ReadAll(folder + "Readme.txt"));
        EXPECT_EQ("5.1.1", versions.Text("Quorvane.chm"));
        EXPECT_EQ("5.1.1", versions.Text("Readme.txt"));
        EXPECT_EQ(std::vector<std::string>{}, TildeFiles(folder));
    }
    // Runs the updater of `folder` unattended and expects the refusal: the code on page 7 and in
    // the record, nothing replaced, left behind or recorded.
    void ExpectRefused(const std::string& folder, TErtd code) {
        std::string message = ErtdMessage(code);
        UpdaterProcess run(folder, "-S");
        ASSERT_TRUE(run.Started());
        std::string shown = run.WaitForText("Error (ERTD-", 60000);
        EXPECT_EQ(message, shown) << "page 7 shows the code under -S";
        EXPECT_EQ(kOldHelp, ReadAll(folder + "Help\\Quorvane.chm"));
        EXPECT_EQ("<missing>", ReadAll(folder + "Readme.txt"));
        EXPECT_EQ(std::vector<std::string>{}, TildeFiles(folder));
        EXPECT_EQ(std::vector<std::string>{}, TildeFiles(folder + "Help\\"));
        EXPECT_EQ("5.1.0", versions.Text("Quorvane.chm"));
        EXPECT_EQ("<missing>", versions.Text("Readme.txt"));
        EXPECT_EQ(SessionErrorText(message), tidewell.Text("LastStr"));
    }

    TestHttpServer server;
    TestSigner publisher = TestSigner::FromLabel("publisher");
    TestSigner other = TestSigner::FromLabel("someone else");
    std::string keyed, keyless;
};

struct Hostile {
    const char* name;
    std::function<void(Release&)> arrange;
    TErtd keyedCode;
    bool keylessRefused;  // without a key: refused (ERTD-891) or installed as before
};

const Hostile kHostile[] = {
    {"one byte of the list changed", [](Release& r) { r.listChange = "About Hel!"; }, TErtd::E541, false},
    {"signature by another key", [](Release& r) { r.signature = Release::OtherKey; }, TErtd::E541, false},
    {"signature with S + L", [](Release& r) { r.signature = Release::SPlusL; }, TErtd::E541, false},
    {"no signature file", [](Release& r) { r.signature = Release::None; }, TErtd::E541, false},
    {"file of the right size, other bytes", [](Release& r) { r.helpBody = std::string(kHelp.size(), 'z'); },
     TErtd::E891, true},
    {"file one byte longer", [](Release& r) { r.helpBody = kHelp + "!"; }, TErtd::E891, true},
    {"file one byte shorter", [](Release& r) { r.helpBody = kHelp.substr(1); }, TErtd::E891, true},
    {"serial lower than the last accepted", [](Release& r) { r.serial = "6"; }, TErtd::E543, false},
    {"offered entry without sha256", [](Release& r) { r.helpSha256 = false; }, TErtd::E541, false},
};

}  // namespace

TEST_F(SignedUpdateTest, WithTheKeyOnlyWhatThePublisherSignedIsInstalled) {
    Reset(keyed, 0);
    Publish(Release());
    ASSERT_TRUE(RunUpdater(keyed, "-S")) << "the unattended session ends by itself";
    ExpectInstalled(keyed);
    EXPECT_EQ(7, tidewell.Number("ListSerial"));
    EXPECT_EQ((std::vector<std::string>{kUpdateListPath, kSigPath, "/files/Quorvane.chm", "/files/Readme.txt"}),
              Gets(server));

    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        Reset(keyed, 7);
        Release r;
        h.arrange(r);
        Publish(r);
        ExpectRefused(keyed, h.keyedCode);
        EXPECT_EQ(7, tidewell.Number("ListSerial"));
    }
}

TEST_F(SignedUpdateTest, WithoutAKeyListsReadAsBeforeButFilesMustStillMatch) {
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        Reset(keyless, 7);
        Release r;
        h.arrange(r);
        Publish(r);
        size_t before = server.Requests().size();
        if (h.keylessRefused) {
            ExpectRefused(keyless, TErtd::E891);
        } else {
            ASSERT_TRUE(RunUpdater(keyless, "-S")) << "installed, the unattended session ends by itself";
            ExpectInstalled(keyless);
        }
        EXPECT_EQ(7, tidewell.Number("ListSerial")) << "a build without a key keeps no serial";
        std::vector<SeenRequest> seen = server.Requests();
        for (size_t i = before; i < seen.size(); ++i) EXPECT_NE(kSigPath, seen[i].target) << "no signature asked for";
    }
}
