#include "PublishedRecord.h"

#include "CodePage936.h"

namespace qob::site {

PublishedRecord::PublishedRecord(std::string sent)
    : bytes(std::move(sent)), text(fromCodePage936(bytes)) {
    fieldCount = splitRecord(text, fields);
    // Values only for what has the form of a record; the checks refuse the rest first.
    if (fieldCount == kRecordFieldCount) parse = parseRecord(fields);
    extras = readExtras(textAfterFields(text, fields, fieldCount));
}

std::string PublishedRecord::seal() const {
    return std::string(fields[2]) + std::string(fields[3]) + std::string(fields[4]) +
           std::string(fields[5]);
}

}  // namespace qob::site
