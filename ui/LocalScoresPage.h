#pragma once
// The side panel's page of the player's own table (本机成绩): the table's body, put into
// the frame of the help pages (help/sslocal.htm, made with them) so that it looks as
// they do.

#include <QString>
#include <string>

#include "LocalTable.h"

namespace qob {

// What the page says besides the table.
struct LocalScoresView {
    DateTime today;
    std::string firstMode;  // shown first: the mode of the game on the board
    // The game last entered this run, marked in its table, and its place (0: none).
    std::string latestMode;
    LocalEntry latest;
    int latestPlace = 0;
    QString notice;    // what went wrong with the file, at length; empty for nothing
    QString filePath;  // where the table is kept
};

QString localScoresBody(const LocalTable& table, const LocalScoresView& view);

// The body inside the frame: between the body marks of `frame`, or alone when the frame
// lacks them.
QString framedPage(const QString& frame, const QString& body);

// The mode's name as the window shows it ("过关模式").
QString modeCaption(const std::string& gameMode);

}  // namespace qob
