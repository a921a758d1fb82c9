// Looks at a window as the user sees it: every visible control below it is measured against
// the text it shows in the font it draws with, against its parent and against its siblings.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

struct LayoutRules {
    // Pairs of sibling names (component names, else window texts) that lie over each other on
    // purpose, such as click spots over a picture.
    std::vector<std::pair<std::string, std::string>> AllowedOverlaps;
    // Containers whose children may reach past their client area (scrolled content).
    std::vector<std::string> ScrolledContainers;
    // Columns (list name, header text) whose values may be cut short with an ellipsis, such as
    // full paths: their header must fit, their values need not.
    std::vector<std::pair<std::string, std::string>> ClippedColumns;
};

// One line per fault: "where: what". Empty when everything fits.
std::vector<std::string> CheckLayout(HWND window, const LayoutRules& rules = {});

// The faults as one text for a test's failure message.
std::string Describe(const std::vector<std::string>& faults);

// The screen's pixels per inch, and the one the run expects (QV_EXPECT_DPI; 0 when not set).
int ScreenDpi();
int ExpectedDpi();

// Saves a picture of the window's screen area as a 24-bit BMP file named after what and the
// resolution, in the folder QV_SCREENSHOT_DIR names (nothing when it is not set).
void SaveScreenshot(HWND window, const std::string& name);

}  // namespace qv::test
