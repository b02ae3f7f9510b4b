/*
 * Appends /qob to Qt's writable generic data location; creates nothing.
 */
#include "PlayerFolders.h"

#include <QStandardPaths>

namespace qob {

QString playerDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/qob");
}

}  // namespace qob
