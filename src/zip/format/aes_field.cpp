// Encoding and decoding of the WinZip AES extra field.
#include "zip/format/aes_field.h"

#include "zip/format/byte_io.h"

namespace tarvelo::zip {

// Writes a TAesField as a whole extra field, ID and length included, and reads one back from the
// data alone.
std::string EncodeAesField(const TAesField& field) {
    std::string out;
    ByteWriter w(out);
    w.U16(kAesExtraId);
    // Two version bytes, two letters, one strength byte and two method bytes make 7.
    w.U16(7);
    w.U16(field.version);
    w.U8('A');
    w.U8('E');
    w.U8(field.strength);
    w.U16(field.method);
    return out;
}

bool DecodeAesField(std::string_view data, TAesField& field) {
    if (data.size() < 7 || data[2] != 'A' || data[3] != 'E')
        return false;
    ByteReader r(data.data(), data.size());
    field.version = r.U16();
    r.Skip(2);
    field.strength = r.U8();
    field.method = r.U16();
    return true;
}

}  // namespace tarvelo::zip
