// Where the startup list is kept between runs. startup.dat in the program folder is the file of
// record; when it cannot be written (a read-only file, a folder of that name, a program folder
// under Program Files that a standard user may not write), the user's own copy in the
// application-data folder serves instead. Both are read at start; see docs/startup.md.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "quorvane/startup/StartupClass.h"

namespace qv::quorvane {

struct TStartupFiles {
    std::string Program;  // startup.dat in the program folder
    std::string User;     // <application data>\Zephlor\Quorvane\startup.dat; empty when there is none
};

// The two places for this program and user.
TStartupFiles StartupFiles();

struct TStartupStoreLoad {
    TStartupLoadResult Program;
    TStartupLoadResult User;
    // What the user is told after loading: a damaged file, with where it was kept. Empty when
    // there is nothing to tell (also when the damage was reported at an earlier start).
    std::string Notice() const;
};

// Reads both files into list: the newer one (by last write) first, then the entries of the
// other that the list does not hold yet. Never throws.
TStartupStoreLoad LoadStartupList(TStartupList& list, const TStartupFiles& files);

struct TStartupSaveResult {
    bool Saved = false;
    std::string Where;                                   // the file written
    std::vector<std::pair<std::string, DWORD>> Failed;   // the files that could not be, and why
    // "path: reason" lines, one per file that could not be written.
    std::string FailureText() const;
};

// Writes the program folder's file and then removes the user's copy (which the list took in at
// start); when that file cannot be written, writes the user's copy, making its folder. Saved is
// false only when neither could be written. Never throws.
TStartupSaveResult SaveStartupList(TStartupList& list, const TStartupFiles& files);

// The message for an entry whose name or text the program cannot hold exactly.
extern const char kEntryCannotBeChanged[];

// Enables or disables entry (of list) so that nothing is ever lost and the entry never claims a
// state the registry does not have. Disabling writes the list with the entry disabled (files,
// when given) before the value leaves the registry; when no file can be written, or the value
// cannot be removed, the entry stays enabled. Enabling writes the value back first and then
// the list (a failure there is caught up by the next save). Returns the message for the user,
// empty when all went as asked.
std::string ChangeEntryState(TStartupList& list, TStartupItem& entry, bool enable, const TStartupFiles* files);

}  // namespace qv::quorvane
