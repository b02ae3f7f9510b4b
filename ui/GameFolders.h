#pragma once

#include <QString>

namespace qob {

// Where the game's pictures, sounds and help pages lie.
struct GameFolders {
    QString data;
    // The data folder is an installed one (share/qob), which the game never writes:
    // the player's records go to the player's own folder.
    bool installed = false;
};

// The game's files beside the program when they are there (the build tree, a folder
// unpacked as a whole); otherwise the installed data folder, reached from the
// program's folder along the path between the two that the build recorded.
GameFolders findGameFolders(const QString& programFolder);

// The save folder: besideProgram when it can be created and a file written in it,
// otherwise playersOwn, created. An empty besideProgram is never chosen.
QString chooseSaveFolder(const QString& besideProgram, const QString& playersOwn);

}  // namespace qob
