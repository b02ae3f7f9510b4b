// Where the game finds its files and where it saves the player's: beside the program
// in the build tree, the installed folders otherwise.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "GameFolders.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace qob;

class GameFoldersTest : public QObject {
    Q_OBJECT

  private slots:
    void filesBesideTheProgramAreTheGamesOwn();
    void anInstalledProgramFindsTheInstalledDataFolder();
    void theSaveFolderBesideTheProgramWhereItCanBeWritten();
    void elseThePlayersOwnFolderCreated();

  private:
    QTemporaryDir root;
};

void GameFoldersTest::filesBesideTheProgramAreTheGamesOwn() {
    for (const char* sub : {"images", "data", "help"}) {
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkdir(QLatin1String(sub)));
        const GameFolders found = findGameFolders(program.path());
        QCOMPARE(found.data, program.path());
        QVERIFY(!found.installed);
    }
}

// The layout `cmake --install` makes under any prefix, laid out here by hand.
void GameFoldersTest::anInstalledProgramFindsTheInstalledDataFolder() {
    const QString prefix = root.filePath(QStringLiteral("usr"));
    const QString program = prefix + QStringLiteral("/" QOB_TEST_PROGRAMDIR);
    const QString data = prefix + QStringLiteral("/" QOB_TEST_DATADIR);
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/images/default")));
    // A save folder beside the program does not make it the data folder.
    QVERIFY(QDir().mkpath(program + QStringLiteral("/save")));

    const GameFolders found = findGameFolders(program);
    QCOMPARE(found.data, data);
    QVERIFY(found.installed);
}

void GameFoldersTest::theSaveFolderBesideTheProgramWhereItCanBeWritten() {
    const QString beside = root.filePath(QStringLiteral("program/save"));
    const QString own = root.filePath(QStringLiteral("home/qob/save"));
    QCOMPARE(chooseSaveFolder(beside, own), beside);
    QVERIFY(QFileInfo(beside).isDir());
    // Only the folder: the probe that found it writable is gone.
    QCOMPARE(QDir(beside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(!QFileInfo::exists(own));
}

void GameFoldersTest::elseThePlayersOwnFolderCreated() {
    // A file where the folder would be: no one, root included, can save there.
    const QString program = root.filePath(QStringLiteral("blocked"));
    QVERIFY(QDir().mkpath(program));
    QFile blocker(program + QStringLiteral("/save"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString own = root.filePath(QStringLiteral("home/.local/share/qob/save"));
    QCOMPARE(chooseSaveFolder(program + QStringLiteral("/save"), own), own);
    QVERIFY(QFileInfo(own).isDir());
    QVERIFY(QFileInfo(program + QStringLiteral("/save")).isFile());

    // An installed game has no folder beside the program to try.
    const QString other = root.filePath(QStringLiteral("other/qob/save"));
    QCOMPARE(chooseSaveFolder(QString(), other), other);
    QVERIFY(QFileInfo(other).isDir());

#ifdef Q_OS_UNIX
    // A folder whose permissions refuse the player (not root, whom they do not stop).
    if (geteuid() != 0) {
        const QString locked = root.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked + QStringLiteral("/save")));
        QVERIFY(QFile::setPermissions(locked + QStringLiteral("/save"),
                                      QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(chooseSaveFolder(locked + QStringLiteral("/save"), own), own);
    }
#endif
}

QTEST_MAIN(GameFoldersTest)
#include "GameFoldersTest.moc"
