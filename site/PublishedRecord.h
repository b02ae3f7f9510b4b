#pragma once
// A score record as it reaches the site, read once at the border: the code page 936 bytes
// the game sent, the text they are, its 201 fields with their values, and the pieces after
// field 200. The checks, the replay, the name and the storage all read this one value;
// nothing splits or converts the record again.

#include <string>
#include <string_view>

#include "RecordCodec.h"
#include "RecordExtras.h"

namespace qob::site {

class PublishedRecord {
  public:
    // bytes: the record as the game sends it, in code page 936.
    explicit PublishedRecord(std::string bytes);
    // The fields are views into the text: a record stays where it was read.
    PublishedRecord(const PublishedRecord&) = delete;
    PublishedRecord& operator=(const PublishedRecord&) = delete;

    const std::string bytes;  // code page 936, as sent
    const std::string text;   // the same record in UTF-8: what the site keeps
    RecordPieces fields{};    // fields 0 to 200, views into text
    int fieldCount = 0;       // how many of them the text has
    RecordParse parse;        // their values, or the first field that holds none
    RecordExtrasRead extras;  // the name, the challenge's day and the log

    // The four digests, joined: the same record has the same seal.
    std::string seal() const;
};

}  // namespace qob::site
