#pragma once
// A score record as it reaches the site, read once at the border: the code page 936 bytes
// the game sent, the text they are, and what the game's own reader makes of it (its 201
// fields with their values and seal, the pieces after field 200). The checks, the replay,
// the name and the storage all read this one value; nothing splits or converts the record
// again.

#include <string>

#include "RecordCodec.h"

namespace qob::site {

class PublishedRecord {
  public:
    // bytes: the record as the game sends it, in code page 936.
    explicit PublishedRecord(std::string bytes);
    // The fields are views into the text: a record stays where it was read.
    PublishedRecord(const PublishedRecord&) = delete;
    PublishedRecord& operator=(const PublishedRecord&) = delete;

    const std::string bytes;          // code page 936, as sent
    const std::string text;           // the same record in UTF-8: what the site keeps
    const RecordExamination reading;  // its fields, values, seal and pieces

    // The four digests, joined: the same record has the same seal.
    std::string seal() const;
};

}  // namespace qob::site
