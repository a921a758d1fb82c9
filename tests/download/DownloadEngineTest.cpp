// Whole download sessions against a server on 127.0.0.1: the ticked entries fetched and
// installed in turn, the failures with their codes, the running program closed and restarted,
// stop and pause during a transfer.
#include "tidewell/download/DownloadEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/core/Paths.h"
#include "common/crypto/Digest.h"
#include "common/thread/Thread.h"
#include "tests/download/DownloadSupport.h"
#include "tests/support/MachineKey.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RegistrySnapshot.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPaths.h"
#include "tidewell/UpdaterKeys.h"
#include "tidewell/download/DownloadProgress.h"
#include "tidewell/download/DownloadThread.h"
#include "tidewell/download/RunningPrograms.h"
#include "tidewell/install/FinishedActions.h"
#include "tidewell/updatelist/ErrorCodes.h"

using namespace qv;
using namespace qv::tidewell;

namespace {

class DownloadEngineTest : public ::testing::Test {
public:  // the failure table arranges through a reference
    void SetUp() override {
        InitMainThread();
        test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kVersionControlKeyPath);
        engine->SetServer(server.Url("/"));
        engine->SetProgramFolder(folder);
        engine->SetSelfPath(folder + "Tidewell.exe");
    }
    void TearDown() override {
        engine.reset();
        server.Stop();
        DoneMainThread();
        test::RemoveFolderTree(folder);
    }

    TFile& Entry(const std::string& name, size_t size, const std::string& dest = std::string()) {
        auto f = std::make_unique<TFile>(name);
        f->ProductName = "Product " + name;
        f->Description = "About " + name;
        f->FilePath = server.Url("/files/" + name);
        f->FileSize = static_cast<int32_t>(size);
        f->DestFile = dest.empty() ? name : dest;
        f->Version.Parse("2.0.1");
        info.Files.push_back(std::move(f));
        return *info.Files.back();
    }
    void Serve(const std::string& name, size_t size) {
        test::HttpReply r;
        r.patternSize = size;
        server.Serve("/files/" + name, r);
    }
    // Offers a new QvDest.exe that still runs (the probe program with a tail) and returns it.
    std::string OfferRunnableUpdate() {
        std::string update = test::ReadText(test::ProbeProgram()) + "version 2";
        Entry("QvDest.exe", update.size());
        test::HttpReply r;
        r.body = update;
        server.Serve("/files/QvDest.exe", r);
        return update;
    }
    // Runs the session until it stands on its last page.
    bool Run() {
        engine->StartDownloads();
        return test::PumpMessagesUntil([this] { return host.Ended(); }, 60000);
    }
    bool Requested(const std::string& path) {
        for (const test::SeenRequest& r : server.Requests())
            if (r.target == path) return true;
        return false;
    }

    test::RegistrySnapshot keep{HKEY_LOCAL_MACHINE, "Software\\Zephlor"};
    test::MachineKey versions{kVersionControlKeyPath};
    test::TestHttpServer server;
    std::string folder = test::MakeTempFolder("download");
    test::RecordingHost host;
    TInfoFile info{"Untitled"};
    std::vector<std::string> cleanup;
    std::unique_ptr<TDownloadEngine> engine = std::make_unique<TDownloadEngine>(host, info, cleanup);
};

TEST_F(DownloadEngineTest, TickedEntriesAreFetchedAndInstalledInTurn) {
    Entry("a.dll", 3 * 1024);
    Entry("b.dll", 5 * 1024);
    Entry("c.chm", 70000, "\\\\Help\\c.chm");
    Serve("a.dll", 3 * 1024);
    Serve("b.dll", 5 * 1024);
    Serve("c.chm", 70000);
    host.Checked = {true, false, true};

    ASSERT_TRUE(Run());
    EXPECT_TRUE(host.Errors.empty()) << host.Errors[0];
    EXPECT_EQ(std::vector<int>{5}, host.Pages);
    EXPECT_EQ(2u * (3 * 1024 + 70000), engine->Figures().TotalSize);
    EXPECT_EQ(engine->Figures().TotalSize, engine->Figures().TotalDone);
    EXPECT_EQ(100, host.TotalBars.back());
    EXPECT_EQ(test::PatternBody(3 * 1024), test::ReadText(folder + "a.dll"));
    EXPECT_EQ(test::PatternBody(70000), test::ReadText(folder + "Help\\c.chm"));
    EXPECT_FALSE(FileExists(folder + "b.dll"));
    EXPECT_FALSE(Requested("/files/b.dll"));
    EXPECT_EQ("2.0.1", versions.Text("a.dll"));
    EXPECT_EQ("<missing>", versions.Text("b.dll"));
    EXPECT_EQ("2.0.1", versions.Text("c.chm"));
    EXPECT_EQ((std::vector<std::string>{folder + "~a.dll", folder + "Help\\~c.chm"}), cleanup);
    EXPECT_EQ((std::vector<std::string>{"About a.dll", "About c.chm"}), host.Descriptions);
    EXPECT_FALSE(engine->StopRequested());
    EXPECT_TRUE(host.Infos.empty());  // nothing was running

    auto has = [&](const std::string& line) { return std::find(host.Lines.begin(), host.Lines.end(), line) != host.Lines.end(); };
    EXPECT_TRUE(has("Downloading Product a.dll - 3 KB / 3 KB ..."));
    EXPECT_TRUE(has("Installing Product c.chm - 68 KB / 68 KB ..."));
    EXPECT_EQ("Installing  Updates... 100%", host.Hints.back().substr(0, 27));
}

// Every hint change is a call into the shell's process: a session whose percentage climbs a
// hundred steps within a second or two changes the hint a few times a second at most, starts
// each step with its own verb at once and ends on 100%.
TEST_F(DownloadEngineTest, TheTrayHintChangesAFewTimesASecondAndEndsOnTheLastFigure) {
    Entry("big.dat", 400 * 1024);
    Serve("big.dat", 400 * 1024);
    const DWORD start = GetTickCount();
    ASSERT_TRUE(Run());
    const double seconds = (GetTickCount() - start) / 1000.0;
    ASSERT_TRUE(host.Errors.empty()) << host.Errors[0];

    std::set<int> percents(host.TotalBars.begin(), host.TotalBars.end());
    ASSERT_GT(percents.size(), 50u) << "the figure climbs in many steps";
    ASSERT_FALSE(host.Hints.empty());
    EXPECT_LE(host.Hints.size(), static_cast<size_t>(4 * seconds) + 4) << seconds << " s";
    EXPECT_EQ("Downloading  Updates... ", host.Hints.front().substr(0, 24));
    EXPECT_EQ("Installing  Updates... 100%", host.Hints.back());
    for (size_t i = 1; i < host.Hints.size(); ++i) EXPECT_NE(host.Hints[i - 1], host.Hints[i]);
    const auto installing = std::find_if(host.Hints.begin(), host.Hints.end(), [](const std::string& h) {
        return h.compare(0, 10, "Installing") == 0;
    });
    ASSERT_NE(host.Hints.end(), installing);
    EXPECT_TRUE(std::all_of(installing, host.Hints.end(), [](const std::string& h) {
        return h.compare(0, 10, "Installing") == 0;
    }));
}

TEST_F(DownloadEngineTest, UnattendedSessionsCloseTheWindowAtTheEnd) {
    host.Silent = true;
    Entry("a.dll", 100);
    Serve("a.dll", 100);
    ASSERT_TRUE(Run());
    EXPECT_EQ(1, host.Closed);
    EXPECT_TRUE(host.Pages.empty());

    // Nothing ticked: the session ends at once.
    host = test::RecordingHost();
    host.Silent = true;
    host.Checked = {false};
    ASSERT_TRUE(Run());
    EXPECT_EQ(1, host.Closed);
}

TEST_F(DownloadEngineTest, FailuresStopTheSessionWithTheirCodeAndInstallNothing) {
    struct Case {
        const char* what;
        TErtd code;
        std::function<void(DownloadEngineTest&, TFile&)> arrange;
    } cases[] = {
        {"connection refused", TErtd::E813, [](DownloadEngineTest& t, TFile&) { t.engine->SetServer("http://127.0.0.1:1/"); }},
        {"404 on HEAD", TErtd::E865, [](DownloadEngineTest&, TFile& f) { f.FilePath += ".missing"; }},
        {"server dies mid-body", TErtd::E886,
         [](DownloadEngineTest& t, TFile&) {
             test::HttpReply r;
             r.patternSize = 200000;
             r.closeAfter = 50000;
             t.server.Serve("/files/x.bin", r);
         }},
        // A whole body that is not the listed file: its size or its SHA-256 differ.
        {"body shorter than the list's size, no length", TErtd::E891,
         [](DownloadEngineTest& t, TFile& f) {
             f.FileSize = 300000;
             test::HttpReply r;
             r.patternSize = 200000;
             r.sendLength = false;
             t.server.Serve("/files/x.bin", r);
         }},
        {"body one byte shorter", TErtd::E891, [](DownloadEngineTest&, TFile& f) { f.FileSize = 200001; }},
        {"body one byte longer", TErtd::E891, [](DownloadEngineTest&, TFile& f) { f.FileSize = 199999; }},
        {"right size, other bytes", TErtd::E891,
         [](DownloadEngineTest& t, TFile& f) {
             f.Sha256 = Sha256(test::PatternBody(200000));
             test::HttpReply r;
             r.body = std::string(200000, 'z');
             t.server.Serve("/files/x.bin", r);
         }},
        {"temporary file not creatable", TErtd::E898,
         [](DownloadEngineTest& t, TFile&) { CreateDirectoryA((t.folder + "~x.bin").c_str(), nullptr); }},
        {"destination outside the folder", TErtd::E899, [](DownloadEngineTest&, TFile& f) { f.DestFile = "..\\x.bin"; }},
        {"destination not creatable", TErtd::E1153,
         [](DownloadEngineTest& t, TFile& f) {
             f.DestFile = "sub\\x.bin";
             CreateDirectoryA((t.folder + "sub").c_str(), nullptr);
             CreateDirectoryA((t.folder + "sub\\x.bin").c_str(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info.Files.clear();
        host = test::RecordingHost();
        cleanup.clear();
        engine->SetServer(server.Url("/"));
        test::RemoveFolderTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        test::WriteText(folder + "x.bin", "old contents");
        TFile& f = Entry("x.bin", 200000);
        Entry("y.bin", 100);
        Serve("x.bin", 200000);
        Serve("y.bin", 100);
        c.arrange(*this, f);

        ASSERT_TRUE(Run());
        EXPECT_EQ(std::vector<std::string>{ErtdMessage(c.code)}, host.Errors);
        EXPECT_TRUE(host.Pages.empty());
        EXPECT_EQ("old contents", test::ReadText(folder + "x.bin"));
        EXPECT_FALSE(FileExists(folder + "~x.bin"));
        EXPECT_FALSE(FileExists(folder + "y.bin"));
        EXPECT_FALSE(Requested("/files/y.bin"));
        EXPECT_EQ("<missing>", versions.Text("x.bin"));
        EXPECT_FALSE(FileExists(ExtractFilePath(folder.substr(0, folder.size() - 1)) + "x.bin"));
    }
}

TEST_F(DownloadEngineTest, ARunningProgramIsClosedReplacedAndStartedAgainOnce) {
    std::string dest = folder + "QvDest.exe";
    test::RunningProbe running(dest);
    ASSERT_TRUE(running.Started());
    std::string update = OfferRunnableUpdate();

    ASSERT_TRUE(Run());
    EXPECT_TRUE(host.Errors.empty()) << host.Errors[0];
    EXPECT_EQ(std::vector<std::string>{kRunningMessageText}, host.Infos);
    EXPECT_TRUE(running.Exited());
    EXPECT_EQ(update, test::ReadText(dest));
    EXPECT_EQ("", engine->ProgramToRestart());
    // The restarted program logs an empty command line beside the first start's.
    std::vector<std::string> lines;
    for (int i = 0; i < 200 && lines.size() < 2; ++i, Sleep(50)) lines = test::Lines(test::ReadText(dest + ".log"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("stay", lines[0].substr(0, 4));
    EXPECT_EQ("", lines[1]);
    TerminateProgram("QvDest.exe");
}

TEST_F(DownloadEngineTest, AProgramThatCannotBeEndedStopsTheSession) {
    test::WriteText(folder + "x.bin", "old contents");
    test::RunningProbe guarded(folder + "QvGuarded.exe", true);
    ASSERT_TRUE(guarded.Started());
    TFile& f = Entry("QvGuarded.exe", 100);
    f.ProductName = "Quorvane Helper";
    Serve("QvGuarded.exe", 100);
    ASSERT_TRUE(Run());
    EXPECT_EQ(std::vector<std::string>{ErtdMessage(TErtd::E835, "Quorvane Helper")}, host.Errors);
    EXPECT_EQ(1u, host.Infos.size());
    // The file is fetched and checked before the program is asked to close; it is not kept.
    EXPECT_TRUE(Requested("/files/QvGuarded.exe"));
    EXPECT_FALSE(FileExists(folder + "~QvGuarded.exe"));
}

// A file that is not the listed one closes nothing: the running program keeps running, no box
// is shown, and the next entry is not fetched.
TEST_F(DownloadEngineTest, ARefusedFileLeavesTheRunningProgramAlone) {
    std::string dest = folder + "QvDest.exe";
    test::RunningProbe running(dest);
    ASSERT_TRUE(running.Started());
    TFile& f = Entry("QvDest.exe", 5000);
    f.Sha256 = Sha256(test::PatternBody(5000));
    test::HttpReply r;
    r.body = std::string(5000, 'z');
    server.Serve("/files/QvDest.exe", r);
    Entry("y.bin", 100);
    Serve("y.bin", 100);

    ASSERT_TRUE(Run());
    EXPECT_EQ(std::vector<std::string>{ErtdMessage(TErtd::E891)}, host.Errors);
    EXPECT_TRUE(host.Infos.empty()) << "no \"components are running\" box";
    EXPECT_FALSE(running.Exited(200));
    EXPECT_EQ("", engine->ProgramToRestart());
    EXPECT_FALSE(FileExists(folder + "~QvDest.exe"));
    EXPECT_FALSE(Requested("/files/y.bin"));
    EXPECT_EQ("<missing>", versions.Text("QvDest.exe"));
    TerminateProgram("QvDest.exe");
}

// The listed SHA-256 of the right bytes installs as before.
TEST_F(DownloadEngineTest, AFileMatchingItsSha256IsInstalled) {
    TFile& f = Entry("a.dll", 70000);
    f.Sha256 = Sha256(test::PatternBody(70000));
    Serve("a.dll", 70000);
    ASSERT_TRUE(Run());
    EXPECT_TRUE(host.Errors.empty()) << host.Errors[0];
    EXPECT_EQ(test::PatternBody(70000), test::ReadText(folder + "a.dll"));
    EXPECT_EQ("2.0.1", versions.Text("a.dll"));
}

TEST_F(DownloadEngineTest, StopDuringATransferInstallsNothingAndLeavesNoPartialFile) {
    test::WriteText(folder + "x.bin", "old contents");
    Entry("x.bin", 1 << 20);
    test::HttpReply r;
    r.patternSize = 1 << 20;
    r.stallAfter = 100000;
    server.Serve("/files/x.bin", r);
    // Cancel, clicked while the transfer runs.
    host.OnProgress = [this] {
        host.OnProgress = nullptr;
        Queue([this] { engine->Stop(); });
    };
    engine->StartDownloads();
    ASSERT_TRUE(test::PumpMessagesUntil([this] { return host.Terminations > 0; }, 30000));
    EXPECT_EQ(1, host.CloseForms);
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_TRUE(host.Pages.empty());
    EXPECT_TRUE(engine->DownloadThread()->Finished());
    EXPECT_EQ("old contents", test::ReadText(folder + "x.bin"));
    EXPECT_FALSE(FileExists(folder + "~x.bin"));
    EXPECT_EQ("<missing>", versions.Text("x.bin"));
}

// The stop request belongs to the session: a worker that starts after it was made still sees it
// (and never clears it), so the entry is neither fetched to the end nor installed.
TEST_F(DownloadEngineTest, AStopRequestedAsTheWorkerStartsIsKept) {
    test::WriteText(folder + "x.bin", "old contents");
    Entry("x.bin", 64 * 1024);
    Serve("x.bin", 64 * 1024);
    engine->StartDownloads();
    engine->RequestStop();
    ASSERT_TRUE(test::PumpMessagesUntil([this] { return engine->DownloadThread()->Finished(); }, 30000));
    test::PumpMessagesUntil([] { return false; }, 300);  // what the worker handed over last
    EXPECT_TRUE(engine->StopRequested());
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_TRUE(host.Pages.empty());
    EXPECT_EQ("old contents", test::ReadText(folder + "x.bin"));
    EXPECT_FALSE(FileExists(folder + "~x.bin"));
    EXPECT_EQ("<missing>", versions.Text("x.bin"));
}

TEST_F(DownloadEngineTest, PauseHaltsTheTransferUntilResumed) {
    engine->Pause1Click();  // no download yet: nothing happens
    EXPECT_TRUE(host.PauseCaptions.empty());

    const size_t size = 8 << 20;
    Entry("x.bin", size);
    Serve("x.bin", size);
    host.OnProgress = [this] {
        host.OnProgress = nullptr;
        Queue([this] { engine->Pause1Click(); });  // clicked from the tray menu
    };
    engine->StartDownloads();
    ASSERT_TRUE(test::PumpMessagesUntil([this] { return engine->Paused(); }, 30000));
    EXPECT_EQ(std::vector<std::string>{"&Resume"}, host.PauseCaptions);
    EXPECT_EQ(" - Paused", host.Hints.back().substr(host.Hints.back().size() - 9));

    // While paused the worker takes nothing more: no progress, and the session goes on waiting.
    size_t lines = host.Lines.size();
    test::PumpMessagesUntil([] { return false; }, 500);
    EXPECT_LE(host.Lines.size(), lines + 1);  // at most the piece that was under way
    EXPECT_FALSE(host.Ended());
    EXPECT_LT(engine->Figures().BytesDone, static_cast<int64_t>(size));

    engine->Pause1Click();
    EXPECT_EQ((std::vector<std::string>{"&Resume", "&Pause"}), host.PauseCaptions);
    ASSERT_TRUE(test::PumpMessagesUntil([this] { return host.Ended(); }, 60000));
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_EQ(test::PatternBody(size), test::ReadText(folder + "x.bin"));
}

// The log-off or restart an entry asks for waits until the session's last entry is in (or the
// session fails); while a file is being put in place the window refuses the end of the session.
TEST_F(DownloadEngineTest, TheSessionEndsAfterItsLastEntryAndNeverDuringACopy) {
    std::vector<std::string> ends;  // what stood installed when the session was ended
    TSessionEndCall previous = SetSessionEndCall([&](UINT flags, DWORD) {
        ends.push_back(std::to_string(flags) + " " + versions.Text("a.dll") + " " + versions.Text("b.dll") + " " +
                       versions.Text("c.chm"));
        return TRUE;
    });
    struct Case {
        const char* what;
        std::vector<const char*> finished;  // of the three entries
        bool lastFails;
        std::vector<std::string> ends;
    } cases[] = {
        {"restart asked by the first of three", {"WINRESTART", "", ""}, false, {"0 2.0.1 2.0.1 2.0.1"}},
        {"asked twice, ended once", {"WINLOGOFF", "winshutdown", ""}, false, {"0 2.0.1 2.0.1 2.0.1"}},
        {"the last entry fails", {"WINRESTART", "", ""}, true, {"0 2.0.1 2.0.1 <missing>"}},
        {"nothing asked", {"", "", ""}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine = std::make_unique<TDownloadEngine>(host, info, cleanup);
        engine->SetServer(server.Url("/"));
        engine->SetProgramFolder(folder);
        engine->SetSelfPath(folder + "Tidewell.exe");
        test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kVersionControlKeyPath);
        host = test::RecordingHost();
        info.Files.clear();
        ends.clear();
        const char* names[] = {"a.dll", "b.dll", "c.chm"};
        for (int i = 0; i < 3; ++i) {
            Entry(names[i], 3000).Finished = c.finished[static_cast<size_t>(i)];
            Serve(names[i], 3000);
        }
        if (c.lastFails) CreateDirectoryA((folder + "~n~c.chm").c_str(), nullptr);  // its new file cannot be made
        int copies = 0;
        bool refused = true;
        host.OnProgress = [&] {
            if (engine->Figures().ProgressVerb != kInstallingVerb) return;
            ++copies;
            refused = refused && engine->Installing();
        };
        ASSERT_TRUE(Run());
        test::PumpMessagesUntil([&] { return ends.size() >= c.ends.size(); }, 5000);
        EXPECT_EQ(c.ends, ends);
        EXPECT_EQ(c.lastFails ? 1u : 0u, host.Errors.size());
        EXPECT_EQ(c.lastFails ? 4 : 6, copies) << "two blocks of each file put in place";
        EXPECT_TRUE(refused);
        EXPECT_FALSE(engine->Installing());
        EXPECT_FALSE(engine->SessionEndPending());
        RemoveDirectoryA((folder + "~n~c.chm").c_str());
    }
    SetSessionEndCall(previous);
}

// A program closed for an entry runs again when that entry cannot be installed.
TEST_F(DownloadEngineTest, AProgramClosedForAFailedEntryIsStartedAgain) {
    std::string dest = folder + "QvDest.exe";
    test::RunningProbe running(dest);
    ASSERT_TRUE(running.Started());
    Entry("QvDest.exe", 5000);
    Serve("QvDest.exe", 5000);
    CreateDirectoryA((folder + "~n~QvDest.exe").c_str(), nullptr);  // its new file cannot be made

    ASSERT_TRUE(Run());
    EXPECT_EQ(std::vector<std::string>{ErtdMessage(TErtd::E1153)}, host.Errors);
    EXPECT_TRUE(running.Exited());
    EXPECT_EQ(test::ReadText(test::ProbeProgram()), test::ReadText(dest)) << "the old program stays";
    EXPECT_EQ("", engine->ProgramToRestart());
    std::vector<std::string> lines;
    for (int i = 0; i < 200 && lines.size() < 2; ++i, Sleep(50)) lines = test::Lines(test::ReadText(dest + ".log"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("", lines[1]) << "started again, without arguments";
    TerminateProgram("QvDest.exe");
}

// A list that sends any ticked file outside the program folder installs nothing at all.
TEST_F(DownloadEngineTest, ADestinationOutsideTheFolderStopsTheSessionBeforeAnything) {
    Entry("a.dll", 100);
    Serve("a.dll", 100);
    Entry("b.dll", 100, "..\\b.dll");
    Serve("b.dll", 100);
    ASSERT_TRUE(Run());
    EXPECT_EQ(std::vector<std::string>{ErtdMessage(TErtd::E899)}, host.Errors);
    EXPECT_FALSE(Requested("/files/a.dll"));
    EXPECT_FALSE(FileExists(folder + "a.dll"));
    EXPECT_EQ("<missing>", versions.Text("a.dll"));
}

// Only the program that is the destination's own file is closed and started again; one of the
// same name in another folder keeps running and is not reported.
TEST_F(DownloadEngineTest, ASameNamedProgramElsewhereKeepsRunning) {
    std::string other = test::MakeTempFolder("download-other");
    {
        test::RunningProbe elsewhere(other + "QvDest.exe");
        test::RunningProbe ours(folder + "QvDest.exe");
        ASSERT_TRUE(elsewhere.Started() && ours.Started());
        std::string update = OfferRunnableUpdate();

        ASSERT_TRUE(Run());
        EXPECT_TRUE(host.Errors.empty()) << host.Errors[0];
        EXPECT_EQ(std::vector<std::string>{kRunningMessageText}, host.Infos);
        EXPECT_TRUE(ours.Exited());
        EXPECT_FALSE(elsewhere.Exited(200));
        EXPECT_EQ(update, test::ReadText(folder + "QvDest.exe"));
        std::vector<std::string> lines;
        for (int i = 0; i < 200 && lines.size() < 2; ++i, Sleep(50)) lines = test::Lines(test::ReadText(folder + "QvDest.exe.log"));
        EXPECT_EQ(2u, lines.size()) << "ours started again";
        EXPECT_EQ(1u, test::Lines(test::ReadText(other + "QvDest.exe.log")).size()) << "the other one untouched";
        TerminateProgramAt(folder + "QvDest.exe");
    }
    test::RemoveFolderTree(other);
}

// A body that runs past the listed size, announced or ended by the closing connection, is not the
// listed file: it is not taken in any further, and nothing is installed.
TEST_F(DownloadEngineTest, ABodyLongerThanTheListedSizeIsRefusedWhileItArrives) {
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "ended by the connection");
        engine = std::make_unique<TDownloadEngine>(host, info, cleanup);
        engine->SetServer(server.Url("/"));
        engine->SetProgramFolder(folder);
        host = test::RecordingHost();
        info.Files.clear();
        test::WriteText(folder + "x.bin", "old contents");
        Entry("x.bin", 1000);
        test::HttpReply r;
        r.patternSize = 64 << 20;
        r.sendLength = announced;
        server.Serve("/files/x.bin", r);
        ASSERT_TRUE(Run());
        EXPECT_EQ(std::vector<std::string>{ErtdMessage(TErtd::E891)}, host.Errors);
        EXPECT_EQ("old contents", test::ReadText(folder + "x.bin"));
        EXPECT_FALSE(FileExists(folder + "~x.bin"));
        EXPECT_EQ("<missing>", versions.Text("x.bin"));
    }
}

}  // namespace
