#pragma once

#include <QJsonObject>
#include <QString>
#include <string>
#include <string_view>

#include "LocalTable.h"
#include "RecordFiles.h"

namespace qob {

// The player's own table as the game keeps it in the player's data folder, and the name
// kept with it. Every change reads the file again under a lock and writes it whole, so
// that two games running at once both count. A file that is damaged or not a table of
// this version is set aside under a new name, never overwritten, and the player told;
// a table that cannot be written stays for this run and is written with the next change.
class LocalScores : public NameMemory {
  public:
    // folder: the player's data folder.
    explicit LocalScores(QString folder);

    // Reads the table. Until then it is empty; a change reads it first anyway.
    void load();
    const LocalTable& table() const { return m_table; }

    // Enters a game that ended (see LocalTable::enter) and keeps the table.
    int enter(std::string_view gameMode, const LocalEntry& entry);

    // NameMemory
    std::string lastName() const override { return m_table.playerName; }
    void rememberName(const std::string& name) override;

    QString filePath() const;
    // What the player must be told, once, in a few words: a file set aside, a table that
    // could not be read or written. Empty when there is nothing new; taking it clears it.
    QString takeNotice();
    // The same at length, for the table's page; it stays for the run.
    QString noticeAtLength() const { return m_noticeAtLength; }

  private:
    // Reads the file into the table, or sets it aside.
    void read();
    template <typename Change>
    void change(Change&& apply);
    void tell(const QString& notice, const QString& atLength);

    QString m_folder;
    LocalTable m_table;
    QJsonObject m_object;       // the file's object as last read
    bool m_unsaved = false;     // the table holds what the file does not
    bool m_unreadable = false;  // the file is there but cannot be read: never written over
    QString m_notice;
    QString m_noticeAtLength;
};

}  // namespace qob
