/*
 * Builds file paths from the window's program folder and from a folder and a file name, with the
 * separator of the platform.
 */
#include "GameWindow.h"

#include <algorithm>

namespace qob {

std::string programPath(const GameWindow& window, const std::string& relative) {
    std::string tail = relative;
#ifndef _WIN32
    // Off Windows, "\save" becomes "/save" before it is appended to the program folder.
    std::replace(tail.begin(), tail.end(), '\\', '/');
#endif
    return window.programFolder() + tail;
}

std::string GameWindow::saveFolder() const {
    return programPath(*this, "\\save");
}

std::string fileInFolder(const std::string& folder, const std::string& fileName) {
#ifdef _WIN32
    return folder + "\\" + fileName;
#else
    return folder + "/" + fileName;
#endif
}

}  // namespace qob
