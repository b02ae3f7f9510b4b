/*
 * Decodes the sent bytes once and examines the text; the seal joins pieces 2 to 5.
 */
#include "PublishedRecord.h"

#include "CodePage936.h"

namespace qob::site {

// Declaration order initializes bytes, then text, then reading, each built from the one before.
PublishedRecord::PublishedRecord(std::string sent)
    : bytes(std::move(sent)), text(fromCodePage936(bytes)), reading(examineRecord(text)) {}

std::string PublishedRecord::seal() const {
    const RecordPieces& f = reading.pieces;
    return std::string(f[2]) + std::string(f[3]) + std::string(f[4]) + std::string(f[5]);
}

}  // namespace qob::site
