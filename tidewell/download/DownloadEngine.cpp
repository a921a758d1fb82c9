#include "tidewell/download/DownloadEngine.h"

#include <shellapi.h>

#include "common/core/Paths.h"
#include "common/thread/Thread.h"
#include "tidewell/download/DownloadProgress.h"
#include "tidewell/download/DownloadThread.h"
#include "tidewell/download/DownloadPaths.h"
#include "tidewell/download/RunningPrograms.h"
#include "tidewell/install/CleanupFiles.h"
#include "tidewell/install/InstallFile.h"
#include "tidewell/updatelist/ErrorCodes.h"

namespace qv::tidewell {

namespace {

// The installation's copy keeps the window alive every this many blocks.
constexpr DWORD kBlocksBetweenMessages = 100;

}  // namespace

TDownloadEngine::TDownloadEngine(TDownloadHost& host, TInfoFile& updateInfo, std::vector<std::string>& cleanupFiles)
    : host_(host),
      info_(updateInfo),
      cleanupFiles_(cleanupFiles),
      programFolder_(qv::ProgramFolder()),
      selfPath_(ModuleFileName()) {
    // Asked now, done when the session's last entry is in (or the session fails).
    finishedActions_.EndSession = [this](UINT flags) {
        sessionEndAsked_ = true;
        sessionEndFlags_ = flags;
    };
    finishedActions_.RestartSelf = [this] { RestartSelf(); };
    // The session ends after this entry: nothing further is downloaded.
    finishedActions_.SelfClose = [this] {
        RequestStop();
        host_.TerminateApplication();
    };
}

TDownloadEngine::~TDownloadEngine() {
    RemoveQueuedCalls(this);
    if (thread_ && thread_->Started() && !thread_->Finished()) {
        thread_->Terminate();
        thread_->AbortTransfer();
        thread_->ResumeTransfer();
    }
    thread_.reset();  // waits for it
}

const TFile& TDownloadEngine::CurrentFile() const {
    return *info_.Files.at(static_cast<size_t>(figures_.CurrentIndex - 1));
}

void TDownloadEngine::SetPosition(int index, uint32_t totalSize, uint32_t totalDone) {
    figures_.CurrentIndex = index;
    figures_.TotalSize = totalSize;
    figures_.TotalDone = totalDone;
}

void TDownloadEngine::StartDownloads() {
    uint64_t sum = 0;
    for (size_t i = 0; i < info_.Files.size(); ++i)
        if (host_.IsEntryChecked(i) && info_.Files[i]->FileSize > 0) sum += static_cast<uint64_t>(info_.Files[i]->FileSize);
    figures_.TotalSize = static_cast<uint32_t>(2 * sum);
    figures_.CurrentIndex = 0;
    // A list that sends any ticked file outside the program folder is refused as a whole, before
    // anything is closed, downloaded or installed.
    for (size_t i = 0; i < info_.Files.size(); ++i)
        if (host_.IsEntryChecked(i) && LeavesFolder(info_.Files[i]->DestFile, programFolder_))
            return host_.ReportError(ErtdMessage(TErtd::E899));
    StartNextDownload();
}

void TDownloadEngine::StartNextDownload() {
    int& index = figures_.CurrentIndex;
    ++index;
    if (!StopRequested()) {
        for (; index <= static_cast<int>(info_.Files.size()); ++index) {
            if (!host_.IsEntryChecked(static_cast<size_t>(index - 1))) continue;
            thread_.reset();  // the previous one has ended
            paused_ = false;
            try {
                thread_ = std::make_unique<TDownloadThread>(*this);
            } catch (const std::exception&) {
                host_.ReportError(ErtdMessage(TErtd::E813));  // no worker, no connection
                return;
            }
            thread_->SetServer(server_);
            thread_->SetFile(CurrentFile());
            thread_->SetProxy(host_.ProxySettings());
            // The worker waits for OnTerminate; the installation runs after it, from the queue.
            thread_->OnTerminate = [this](TThread* t) {
                Queue([this, t] { DownloadEnded(static_cast<TDownloadThread*>(t)); }, this);
            };
            thread_->Start();
            return;
        }
    }
    EndSessionIfAsked();  // the log-off a keyword asked for waits for the last entry
    if (host_.SilentMode())
        host_.CloseMainWindow();
    else
        host_.ShowPage(5);
}

void TDownloadEngine::DownloadEnded(TDownloadThread* thread) {
    if (thread != thread_.get()) return;
    if (!thread->Completed()) {
        // An error (already on the error page) or a stop: nothing to install, but what was closed
        // for the entry runs again, and a log-off asked by an earlier entry still happens.
        RestartClosedProgram();
        if (!StopRequested()) EndSessionIfAsked();
        return;
    }
    paused_ = false;
    InstallDownloadedFile(thread->TakeStream());
}

void TDownloadEngine::ShowDownloadProgress() {
    const TFile& f = CurrentFile();
    host_.SetProgressLine(ProgressLine(figures_.ProgressVerb, f.ProductName, figures_.BytesDone, f.FileSize));
    host_.SetFileBar(figures_.FilePercent);
    host_.SetTotalBar(figures_.TotalPercent);
    lastHint_ = ProgressHint(figures_.ProgressVerb, figures_.TotalPercent);
    if (paused_) lastHint_ += " - Paused";  // figures handed over just before the pause
    // A new step (downloading, installing) and the end show at once.
    const bool newStep = shownHint_.compare(0, figures_.ProgressVerb.size(), figures_.ProgressVerb) != 0;
    ShowTrayHint(newStep || figures_.TotalPercent >= 100);
}

// The hint goes to the shell's process and back with every change (about 12 ms under Wine, and
// the shell may be busy): a change goes on at most four times a second, the latest one with the
// next progress after that.
void TDownloadEngine::ShowTrayHint(bool now) {
    const DWORD kHintIntervalMs = 250;
    if (lastHint_ == shownHint_) return;
    const DWORD tick = GetTickCount();
    if (!now && !shownHint_.empty() && tick - hintShownAt_ < kHintIntervalMs) return;
    host_.SetTrayHint(lastHint_);
    shownHint_ = lastHint_;
    hintShownAt_ = tick;
}

void TDownloadEngine::TransferProgress(int64_t received) {
    figures_.FilePercent = ProgressPercent(static_cast<double>(received), CurrentFile().FileSize);
    figures_.BytesDone = received;
    figures_.TotalPercent = ProgressPercent(static_cast<double>(received) + figures_.TotalDone, figures_.TotalSize);
    ShowDownloadProgress();
}

void TDownloadEngine::TransferStarting(const std::string& tempPath) {
    cleanupFiles_.push_back(tempPath);
    downloadPath_ = tempPath;
    // Named in the journal, so that a download cut off by a crash is removed at the next start.
    TInstallJournal journal;
    journal.Dest = DestinationPath(CurrentFile().DestFile, programFolder_);
    journal.Download = tempPath;
    journal.Staging = PrefixFileName(journal.Dest, kStagingPrefix);
    WriteInstallJournal(journal);
    figures_.ProgressVerb = kDownloadingVerb;
}

void TDownloadEngine::TransferStopped() {
    if (!stopping_) host_.ShowCloseForm();  // Stop shows it itself
    host_.TerminateApplication();
}

void TDownloadEngine::ShowRunningMessage() {
    inRunningMessage_ = true;
    try {
        host_.ShowInformation(kRunningMessageText);
    } catch (...) {
        inRunningMessage_ = false;
        throw;
    }
    inRunningMessage_ = false;
}

void TDownloadEngine::Pause1Click() {
    if (!thread_ || !thread_->Transferring()) return;  // nothing started, or the file is in
    if (paused_) {
        thread_->ResumeTransfer();
        paused_ = false;
        host_.SetPauseCaption("&Pause");
    } else {
        thread_->PauseTransfer();
        paused_ = true;
        host_.SetPauseCaption("&Resume");
        lastHint_ += " - Paused";
        ShowTrayHint(true);
    }
}

bool TDownloadEngine::WaitForWorker(DWORD limitMs) {
    DWORD start = GetTickCount();
    HANDLE h = thread_->Handle();
    // The stopped worker's last queued call ends the program (a quit message): the wait goes on
    // until the worker has really ended, and the quit is handed on to the loop that owns it.
    bool quit = false;
    int quitCode = 0;
    bool finished = thread_->Finished();
    while (!finished && GetTickCount() - start < limitMs) {
        MsgWaitForMultipleObjects(1, &h, FALSE, 50, QS_ALLINPUT);
        CheckSynchronize();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        finished = thread_->Finished();
    }
    if (quit) PostQuitMessage(quitCode);
    return finished;
}

void TDownloadEngine::Stop() {
    RequestStop();
    if (!thread_ || !thread_->Started() || thread_->Finished()) return;
    bool transferring = thread_->Transferring();
    thread_->Terminate();
    thread_->AbortTransfer();
    thread_->ResumeTransfer();
    paused_ = false;
    stopping_ = true;
    if (transferring) host_.ShowCloseForm();
    // The worker may be waiting for the running-programs box that this very call sits above;
    // it then ends with the process, having written nothing.
    if (!inRunningMessage_) WaitForWorker(10000);
}

void TDownloadEngine::RestartSelf() {
    ShellExecuteA(host_.OwnerWindow(), "open", selfPath_.c_str(),
                  restartParameter_.empty() ? nullptr : restartParameter_.c_str(), nullptr, SW_SHOWNORMAL);
    RequestStop();
    if (thread_) thread_->Terminate();
    DeleteCleanupFiles(cleanupFiles_);
    host_.TerminateApplication();
}

void TDownloadEngine::EndSessionIfAsked() {
    if (!sessionEndAsked_) return;
    sessionEndAsked_ = false;
    EndWindowsSession(sessionEndFlags_);
}

void TDownloadEngine::RestartClosedProgram() {
    if (programToRestart_.empty()) return;
    // A program that could not be closed still runs: a second copy would be no restart.
    if (!IsProgramRunningAt(programToRestart_))
        ShellExecuteA(host_.OwnerWindow(), "open", programToRestart_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    programToRestart_.clear();
}

void TDownloadEngine::EntryFailed(const std::string& message) {
    RestartClosedProgram();
    host_.ReportError(message);
    EndSessionIfAsked();
}

void TDownloadEngine::InstallDownloadedFile(KernelHandle download) {
    download_ = std::move(download);
    const TFile& f = CurrentFile();
    if (!download_) return;
    const DWORD size = GetFileSize(download_.get(), nullptr);
    // A file the list gives as empty is installed as an empty file; an empty body for anything
    // else is a failed download.
    if (size == 0 && f.FileSize != 0) {
        download_.reset();
        return EntryFailed(ErtdMessage(TErtd::E886));
    }

    const std::string dest = DestinationPath(f.DestFile, programFolder_);
    const std::string downloaded = downloadPath_.empty() ? PrefixFileName(dest, kDownloadPrefix) : downloadPath_;
    TFileInstall install(dest, downloaded, selfPath_, f.FileName, f.Version.ToText());
    auto fail = [&](TErtd code) {
        installing_ = false;
        BlockSessionEnd(host_.OwnerWindow(), false);
        download_.reset();  // so that the clean-up at the end can delete it
        EntryFailed(ErtdMessage(code));
    };

    // Windows may not end the session under a half-made install.
    installing_ = true;
    BlockSessionEnd(host_.OwnerWindow(), true);
    SetFilePointer(download_.get(), 0, nullptr, FILE_BEGIN);
    figures_.ProgressVerb = kInstallingVerb;
    TInstallResult copied = install.Copy(download_.get(), size, [&](DWORD blocks) {
        const double written = static_cast<double>(blocks) * kInstallBlockSize;
        figures_.BytesDone = static_cast<int64_t>(written);
        figures_.FilePercent = ProgressPercent(written, size);
        figures_.TotalPercent = ProgressPercent(size + static_cast<double>(figures_.TotalDone) + written, figures_.TotalSize);
        ShowDownloadProgress();
        if (blocks % kBlocksBetweenMessages == 0) host_.ProcessMessages();
    });
    if (copied == TInstallResult::CreateFailed) return fail(TErtd::E1153);
    if (copied == TInstallResult::BlockFailed) return fail(TErtd::E1171);
    if (copied == TInstallResult::LastPartFailed) return fail(TErtd::E1181);

    figures_.TotalDone += 2 * size;
    figures_.TotalPercent = ProgressPercent(figures_.TotalDone, figures_.TotalSize);
    if (!f.FinishedMsg.empty()) host_.ShowInformation(f.FinishedMsg);
    // The new file takes its place and its version is recorded in one journalled step.
    if (install.Swap() != TInstallResult::Installed) return fail(TErtd::E1153);
    installing_ = false;
    BlockSessionEnd(host_.OwnerWindow(), false);
    if (install.SelfReplace()) restartParameter_ = "\"" + install.SelfAside() + "\"";  // the replacement deletes it

    // The download is closed and deleted now, so that neither a restart's clean-up nor a later
    // interruption finds it.
    download_.reset();
    if (!DeleteOwnFile(downloaded)) cleanupFiles_.push_back(downloaded);
    RunFinishedActions(f.Finished, finishedActions_);

    RestartClosedProgram();
    host_.SetFileBar(100);
    StartNextDownload();
}

}  // namespace qv::tidewell
