// An unhandled error reaches our error window through the crash reporter; the user's answer
// decides whether a report is written.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/core/Unhandled.h"
#include "common/crash/CrashReporter.h"
#include "common/thread/Thread.h"
#include "common/ui/Application.h"
#include "common/ui/Timer.h"
#include "quorvane/shell/ErrorUnit.h"
#include "tests/support/TestPaths.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
// Counts *.txt files in folder; folder needs its trailing separator, since the pattern is appended
// as is. No match gives 0.
int FilesIn(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*.txt").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    // do-while, so the match FindFirstFileA already returned is counted before asking for the
    // next.
    do ++n;
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return n;
}
}  // namespace

TEST(ErrorWindow, UnhandledErrorIsShownWithAFullStopAndTheAnswerDecidesTheReport) {
    ui::Application().Initialize();
    if (!IsMainThread()) InitMainThread();
    std::string folder = test::MakeTempFolder("reports");
    crash::Install("Quorvane", folder, ShowErrorNotification);

    struct Case {
        bool send;
        int expectReports;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        std::string shown, caption;
        // Made enabled with a 10 ms interval, because ReportUnhandled below does not return until
        // the dialog closes, so only a tick inside its loop can read it and answer.
        ui::TTimer answer("Answer", 10, true);
        answer.OnTimer = [&](ui::TTimer* t) {
            auto* dlg = dynamic_cast<TErrorDialog*>(ui::Application().ActiveForm());
            // Ticks before the dialog is visible do nothing. Turning the timer off at the first
            // visible tick makes sure only one answer is clicked.
            if (!dlg || !dlg->Visible()) return;
            t->SetEnabled(false);
            shown = dlg->LabelError->Caption();
            char text[128] = {0};
            GetWindowTextA(dlg->Handle(), text, sizeof text);
            caption = text;
            SendMessageA((c.send ? dlg->SendButton : dlg->DontSendButton)->Handle(), BM_CLICK, 0, 0);
        };
        // The message has no full stop; the window is expected to add one.
        ReportUnhandled(std::make_exception_ptr(std::runtime_error("Access denied")));
        EXPECT_EQ("Access denied.", shown);
        EXPECT_EQ("Quorvane - Error occurred", caption);
        // The folder is not emptied between cases, so the count adds up over them: Don't Send must
        // come first (0), then Send (1).
        EXPECT_EQ(c.expectReports, FilesIn(folder)) << (c.send ? "Send" : "Don't Send");
    }
    crash::Uninstall();
    test::RemoveFolderTree(folder);
}
