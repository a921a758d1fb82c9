/*
 * Builds paths inside the program folder and hands them, or the support address, to the shell with
 * the Open verb. Folder makes an empty argument stand for the running program's folder. A folder
 * that is given must end in a backslash, because the file names are appended to it directly.
 */
#include "quorvane/shell/Launch.h"

#include <shellapi.h>

#include "common/core/Paths.h"

namespace qv::quorvane {

const char* const kSupportUrl = "http://www.zephlor.example/support/overview.htm";

// Given "C:\App\", HelpFilePath returns "C:\App\Help\Quorvane.chm" and UpdaterPath returns
// "C:\App\Tidewell.exe".
static std::string Folder(const std::string& folder) { return folder.empty() ? ProgramFolder() : folder; }

std::string HelpFilePath(const std::string& folder) { return Folder(folder) + "Help\\Quorvane.chm"; }
std::string UpdaterPath(const std::string& folder) { return Folder(folder) + "Tidewell.exe"; }

void ShellRequest(HWND owner, const char* verb, const std::string& target) {
    // No error box of the shell's own either: a missing file is simply not opened.
    SHELLEXECUTEINFOA sei{};
    // The shell rejects the structure unless cbSize holds its size.
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_FLAG_NO_UI;
    sei.hwnd = owner;
    sei.lpVerb = verb;
    sei.lpFile = target.c_str();
    sei.nShow = SW_SHOWDEFAULT;
    ShellExecuteExA(&sei);
}

static void ShellOpen(HWND owner, const std::string& target) { ShellRequest(owner, "Open", target); }

void OpenHelpFile(HWND owner, const std::string& folder) { ShellOpen(owner, HelpFilePath(folder)); }
void RunUpdater(HWND owner, const std::string& folder) { ShellOpen(owner, UpdaterPath(folder)); }
void OpenSupportPage(HWND owner) { ShellOpen(owner, kSupportUrl); }

}  // namespace qv::quorvane
