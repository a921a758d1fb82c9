// The download session of the wizard's page 4: the ticked entries one after another, each
// fetched by its own TDownloadThread into a "~" file beside its destination and then installed
// on the main thread (InstallDownloadedFile), which starts the next one.
//
// The wizard owns one engine and implements TDownloadHost; it calls StartDownloads on entering
// page 4, RequestStop and Stop from Cancel and "&Stop and Exit", Pause1Click from the tray
// menu's "&Pause". Every method runs on the main thread except those marked "any thread".
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/Handles.h"
#include "tidewell/download/DownloadHost.h"
#include "tidewell/install/FinishedActions.h"
#include "tidewell/versions/InfoFileUnit.h"

namespace qv::tidewell {

class TDownloadThread;

// Where the session stands.
struct TDownloadFigures {
    int CurrentIndex = 0;    // 1-based entry in work; 0 before the first
    uint32_t TotalSize = 0;  // twice the ticked entries' sizes
    uint32_t TotalDone = 0;  // twice the sizes installed so far
    int64_t BytesDone = 0;
    int FilePercent = 0;
    int TotalPercent = 0;
    std::string ProgressVerb;
};

class TDownloadEngine {
public:
    // All three outlive the engine.
    TDownloadEngine(TDownloadHost& host, TInfoFile& updateInfo, std::vector<std::string>& cleanupFiles);
    // Stops a running worker and waits for it.
    ~TDownloadEngine();
    TDownloadEngine(const TDownloadEngine&) = delete;
    TDownloadEngine& operator=(const TDownloadEngine&) = delete;

    // The update server's base address, handed to each worker.
    void SetServer(const std::string& address) { server_ = address; }
    // Where destinations lie: the updater's folder unless set.
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }
    const std::string& ProgramFolder() const { return programFolder_; }
    // The updater's executable: a destination equal to it replaces the running updater.
    void SetSelfPath(const std::string& path) { selfPath_ = path; }
    const std::string& SelfPath() const { return selfPath_; }

    // Entering page 4: the session total from the lines ticked now, then the first download.
    void StartDownloads();

    // The session ends after the current entry: nothing further starts and a running worker
    // reports nothing. Set by Cancel, Stop and Exit, SELFCLOSE and a self restart; never
    // cleared during the session.
    void RequestStop() { stopRequested_ = true; }
    // Any thread.
    bool StopRequested() const { return stopRequested_.load(); }
    // Cancel / Stop and Exit: requests the stop and ends a running worker (its partial temporary
    // file is deleted), showing "Please wait..." while a transfer shuts down.
    void Stop();

    // The tray menu's "&Pause": pauses or resumes the transfer of the current file; nothing
    // while no transfer runs.
    void Pause1Click();
    bool Paused() const { return paused_; }

    // Puts the finished download of the current entry in place (see docs/updater.md); download
    // is the temporary file, open and at its end.
    void InstallDownloadedFile(KernelHandle download);
    // Places the session at entry `index` (1-based) with its totals, as if the entries before it
    // were done: for installing a file that came another way.
    void SetPosition(int index, uint32_t totalSize, uint32_t totalDone = 0);

    // While a file is being put in place: the window refuses the end of the Windows session.
    bool Installing() const { return installing_; }
    // A log-off or restart asked by an entry's keywords, not yet done.
    bool SessionEndPending() const { return sessionEndAsked_; }

    const TDownloadFigures& Figures() const { return figures_; }
    // The quoted path of the moved-aside updater, handed to its replacement ("" when none).
    const std::string& RestartParameter() const { return restartParameter_; }
    // The running program closed for the current entry, started again after its installation.
    const std::string& ProgramToRestart() const { return programToRestart_; }
    TDownloadThread* DownloadThread() const { return thread_.get(); }
    TDownloadHost& Host() { return host_; }
    // The actions of the post-install keywords; tests may replace them.
    TFinishedActions& FinishedActions() { return finishedActions_; }

    // The worker's steps, handed to the main thread.
    // The "components are running" box; returns when it is closed.
    void ShowRunningMessage();
    void SetProgramToRestart(const std::string& path) { programToRestart_ = path; }
    // The temporary file exists (deleted at the end of the session) and the transfer begins.
    void TransferStarting(const std::string& tempPath);
    // The figures of `received` bytes of the current entry, shown on page 4 and in the hint.
    void TransferProgress(int64_t received);
    // A stopped transfer: "Please wait..." (unless Stop shows it) and the application's end.
    void TransferStopped();

private:
    const TFile& CurrentFile() const;
    // The next ticked entry's worker, or the end of the session (page 5; the updater closes in
    // unattended mode). Nothing more starts once the stop is requested.
    void StartNextDownload();
    void DownloadEnded(TDownloadThread* thread);
    // Page 4's line and bars and the icon's hint from the figures.
    void ShowDownloadProgress();
    void ShowTrayHint(bool now);
    // Starts the updater again with the restart parameter, stops the session, deletes the
    // cleanup files and tells the application to end.
    void RestartSelf();
    bool WaitForWorker(DWORD limitMs);
    // The session is over (its last entry done, or failed): the log-off asked for happens now.
    void EndSessionIfAsked();
    // Starts again the program closed for the current entry, unless it still runs.
    void RestartClosedProgram();
    // An entry that failed after its program was closed: restart it, report, end the session.
    void EntryFailed(const std::string& message);

    TDownloadHost& host_;
    TInfoFile& info_;
    std::vector<std::string>& cleanupFiles_;
    std::string server_;
    std::string programFolder_;
    std::string selfPath_;
    TDownloadFigures figures_;
    std::string programToRestart_;
    std::string restartParameter_;
    TFinishedActions finishedActions_;
    KernelHandle download_;  // the finished temporary file, until it is installed
    std::atomic<bool> stopRequested_{false};
    std::unique_ptr<TDownloadThread> thread_;
    std::string lastHint_;   // the latest progress hint, shown or not
    std::string shownHint_;  // what the tray icon was last given
    DWORD hintShownAt_ = 0;
    bool paused_ = false;
    bool inRunningMessage_ = false;
    bool stopping_ = false;
    bool installing_ = false;
    bool sessionEndAsked_ = false;
    UINT sessionEndFlags_ = 0;
    std::string downloadPath_;  // the current entry's "~" file
};

}  // namespace qv::tidewell
