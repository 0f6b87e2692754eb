// The attribute filter of a folder entry.
#include "profile/folder_entry.h"

namespace tarvelo {

// Decides from sign-and-letter tokens whether a file's attribute bits let it into the archive.
bool AttributeFilterAccepts(const std::string& attributes, unsigned fileAttributes) {
    if (attributes == kIncrementalAttributes) {
        return true;
    }
    struct Letter {
        char letter;
        unsigned bit;
    };
    static const Letter kLetters[] = {{'R', 0x01}, {'H', 0x02}, {'S', 0x04}, {'A', 0x20}};
    bool plusHit = false;
    bool minusHit = false;
    // `i + 1 < size` also covers an empty filter, where `size - 1` would wrap.
    for (size_t i = 0; i + 1 < attributes.size(); ++i) {
        char sign = attributes[i];
        if (sign != '+' && sign != '-') {
            continue;
        }
        for (const Letter& l : kLetters) {
            if (attributes[i + 1] == l.letter && (fileAttributes & l.bit) != 0) {
                (sign == '+' ? plusHit : minusHit) = true;
            }
        }
    }
    // A "+" hit outweighs a "-" hit: "+A-R" accepts bits 0x21, refuses 0x01 and accepts 0x00.
    return plusHit || !minusHit;
}

}  // namespace tarvelo
