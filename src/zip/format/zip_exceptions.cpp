// Messages of the list and replacement errors.
#include "zip/format/zip_exceptions.h"

namespace tarvelo::zip {

EListError EListError::Duplicate() {
    return EListError("Duplicate Object index");
}

EListError EListError::OutOfRange(long long index) {
    // The index is signed, so a caller's -1 reads "Index -1 is out of range" and not a huge
    // number.
    return EListError("Index " + std::to_string(index) + " is out of range");
}

// std::runtime_error keeps its own copy of the text, so both paths may be temporaries.
EZipFileReplaceError::EZipFileReplaceError(const std::string& temporary, const std::string& archive)
    : std::runtime_error(std::string("Error") + ": " + "Could not copy from " + temporary + " -> " +
                         archive) {}

}  // namespace tarvelo::zip
