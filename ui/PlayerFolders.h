#pragma once

#include <QString>

namespace qob {

// The player's own folder for what the game keeps between runs, wherever the game runs
// from: $XDG_DATA_HOME/qob, i.e. ~/.local/share/qob (on Windows, the local application
// data folder's qob). Not created here.
QString playerDataFolder();

}  // namespace qob
