#include "GameFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace qob {

namespace {

// Made when missing, and a file can be created in it: what saving there needs. Asked
// of the folder itself, since the permission bits do not tell (root, read-only mounts).
bool canWriteIn(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    QTemporaryFile probe(folder + QStringLiteral("/.qob-XXXXXX"));
    return probe.open();
}

}  // namespace

GameFolders findGameFolders(const QString& programFolder) {
    const QDir beside(programFolder);
    for (const char* sub : {"images", "data", "help"})
        if (QFileInfo(beside.filePath(QLatin1String(sub))).isDir()) return {programFolder, false};
    return {QDir::cleanPath(beside.filePath(QStringLiteral(QOB_DATA_FROM_PROGRAM))), true};
}

QString chooseSaveFolder(const QString& besideProgram, const QString& playersOwn) {
    if (!besideProgram.isEmpty() && canWriteIn(besideProgram)) return besideProgram;
    QDir().mkpath(playersOwn);
    return playersOwn;
}

}  // namespace qob
