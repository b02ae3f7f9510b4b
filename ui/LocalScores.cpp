/*
 * Keeps the player's table in memory and in one JSON file. read() loads the file or sets a bad one
 * aside. change() takes a lock, reads again unless memory holds unsaved work, applies the edit and
 * writes the whole file through QSaveFile. Trouble is reported through tell(), which keeps both a
 * short and a long text.
 */
#include "LocalScores.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <utility>

#include "LocalScoresFile.h"

namespace qob {

namespace {

// Another game holds the lock only for the moment of a write.
constexpr int kLockWaitMs = 2000;
// A lock file older than this is taken as left behind by a game that ended without releasing it.
constexpr int kStaleLockMs = 10000;

// A free name beside the file for a table that is set aside.
QString setAsideName(const QString& path) {
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(
        info.completeBaseName() + QStringLiteral("-damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = stem + QStringLiteral(".json");
    // Names taken by a file or a dangling link get a counter: stem.json, then stem-2.json,
    // stem-3.json.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QStringLiteral("-%1.json").arg(n);
    return name;
}

}  // namespace

LocalScores::LocalScores(QString folder) : m_folder(std::move(folder)) {}

QString LocalScores::filePath() const {
    return QDir(m_folder).filePath(QLatin1String(kLocalScoresFile));
}

void LocalScores::load() {
    // Skipped while the table holds unsaved changes, which a read would throw away.
    if (!m_unsaved) read();
}

void LocalScores::read() {
    const QString path = filePath();
    const QFileInfo info(path);
    m_unreadable = false;
    if (!info.exists() && !info.isSymLink()) {
        m_table = {};
        m_object = {};
        return;
    }
    // Only a file of a table's size is read at all; a pipe or a device would not end.
    std::optional<LocalScoresContent> content;
    // Anything else, including a file over the limit, leaves content empty and is set aside below
    // as damaged.
    if (info.isFile() && info.size() <= kLocalScoresLimit) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_unreadable = true;
            m_table = {};
            tell(QStringLiteral("本机成绩文件无法读取，本次不记成绩。"),
                 QStringLiteral("本机成绩文件 %1 无法读取（%2），这次运行的成绩不会写进去。")
                     .arg(QDir::toNativeSeparators(path), file.errorString()));
            return;
        }
        // One byte past the limit is read, so a file that grew after the size check fails parsing
        // instead of being cut short.
        content = parseLocalScores(file.read(kLocalScoresLimit + 1));
    }
    if (content) {
        m_table = std::move(content->table);
        m_object = std::move(content->object);
        return;
    }
    m_table = {};
    m_object = {};
    const QString aside = setAsideName(path);
    if (QFile::rename(path, aside)) {
        tell(QStringLiteral("本机成绩文件已损坏，已改名保存，另起新表。"),
             QStringLiteral("原来的本机成绩文件已损坏或不是本游戏的成绩表，已改名为 %1 "
                            "保存，成绩从新表记起。")
                 .arg(QDir::toNativeSeparators(aside)));
    } else {
        m_unreadable = true;
        tell(QStringLiteral("本机成绩文件已损坏，本次不记成绩。"),
             QStringLiteral("本机成绩文件 %1 已损坏，也无法改名，这次运行的成绩不会写进去。")
                 .arg(QDir::toNativeSeparators(path)));
    }
}

template <typename Change>
void LocalScores::change(Change&& apply) {
    QDir().mkpath(m_folder);
    QLockFile lock(filePath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    // Without the lock the change is made all the same: a game must not be lost.
    lock.tryLock(kLockWaitMs);
    // With unsaved changes the memory table is kept and edited, since rereading would drop them.
    if (!m_unsaved) read();
    apply(m_table);
    m_unsaved = true;
    // The edit stays in memory, and a file that could not be read is never overwritten.
    if (m_unreadable) return;
    QSaveFile file(filePath());
    if (file.open(QIODevice::WriteOnly) && file.write(formatLocalScores(m_table, m_object)) >= 0 &&
        file.commit()) {
        // Only a committed write clears the flag; otherwise the next change tries again with the
        // whole table.
        m_unsaved = false;
        return;
    }
    tell(QStringLiteral("本机成绩无法保存。"),
         QStringLiteral("本机成绩无法保存到 %1（%2），这次运行的成绩只在游戏开着时保留。")
             .arg(QDir::toNativeSeparators(filePath()), file.errorString()));
}

int LocalScores::enter(std::string_view gameMode, const LocalEntry& entry) {
    int place = 0;
    change([&](LocalTable& table) { place = table.enter(gameMode, entry); });
    return place;
}

void LocalScores::rememberName(const std::string& name) {
    // There is nothing to write when the name is unchanged and already in the file.
    if (name == m_table.playerName && !m_unsaved) return;
    change([&](LocalTable& table) { table.playerName = name; });
}

void LocalScores::tell(const QString& notice, const QString& atLength) {
    // Once: the same trouble met again is not told again.
    if (atLength == m_noticeAtLength) return;
    m_notice = notice;
    m_noticeAtLength = atLength;
}

QString LocalScores::takeNotice() {
    return std::exchange(m_notice, QString());
}

}  // namespace qob
