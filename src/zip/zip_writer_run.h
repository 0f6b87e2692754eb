// The state of one run of TZipWriter::Zip, shared by the writer's source files.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "zip/zip_writer.h"

namespace tarvelo::zip {

struct TZipWriter::Run {
    std::vector<Candidate> candidates;
    uint64_t totalBytes = 0;
    uint64_t processed = 0;
    TStoredNameOptions names;
    bool replacing = false;
    std::string tempName;
    TZipStream* out = nullptr;
    TSortedZip nameList{TZipSortMode::ByName, true};  // finds duplicate stored names
    TSortedZip dirList{TZipSortMode::ByNone, true};   // order of the local headers
    TEndCentral end;
    int stored = 0;
    std::vector<std::string> disposeList;
    std::vector<std::string> resetArchiveBit;
};

}  // namespace tarvelo::zip
