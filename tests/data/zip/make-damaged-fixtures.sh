#!/bin/sh
# Makes the damaged-archive fixtures listed under "Made here" in README.md, with Info-ZIP zip
# streaming into a pipe (so every entry gets a data descriptor) and Python for the damage.
# Run it in this folder; it overwrites the fixtures it makes.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(pwd)
cd "$work"
python3 - <<'PY'
import random
random.seed(7)
with open('notes.txt', 'w') as f:
    f.write(''.join('line %d of the notes, some text to compress\n' % i for i in range(300)))
with open('data.bin', 'wb') as f:
    f.write(bytes(random.getrandbits(8) for _ in range(3000)))
with open('plain.txt', 'w') as f:
    f.write('stored without a password\n')
PY
touch -d '2024-03-01 12:00:00' notes.txt data.bin plain.txt
# Streamed: local headers without CRC and sizes, 16-byte descriptors.
zip -q -X - notes.txt data.bin | cat > streamed.zip
# Streamed from standard input: Zip64 local field and a 24-byte descriptor.
zip -q -X - - < notes.txt | cat > stdin.zip
# Two encrypted entries and a plain one.
zip -q -X -P secret crypt.zip notes.txt data.bin
zip -q -X crypt.zip plain.txt
python3 - "$here" <<'PY'
import sys
here = sys.argv[1]

def load(name):
    with open(name, 'rb') as f:
        return bytearray(f.read())

def save(name, data):
    with open(here + '/' + name, 'wb') as f:
        f.write(bytes(data))

def damage_central(data, which):
    # Breaks the signature of the central header number `which`.
    at = -1
    for _ in range(which + 1):
        at = data.index(b'PK\x01\x02', at + 1)
    data[at + 2] = 0x09
    return data

streamed = load('streamed.zip')
stub = b'#!/bin/sh\necho "a self-extractor stub would be here"\nexit 1\n'
stub += b'#' * (100 - len(stub))
assert len(stub) == 100
save('dd-streamed-prefix100-infozip.zip', stub + streamed)
save('dd-streamed-central-damaged-infozip.zip', damage_central(load('streamed.zip'), 1))
lost = damage_central(load('streamed.zip'), 0)
# The first entry's descriptor loses its signature and its compressed size.
d = lost.index(b'PK\x07\x08')
lost[d:d + 4] = b'\x00\x00\x00\x00'
lost[d + 8:d + 12] = b'\xff\xff\xff\x7f'
save('dd-descriptor-lost-infozip.zip', lost)
save('zip64dd-stdin-central-damaged-infozip.zip', damage_central(load('stdin.zip'), 0))
save('zipcrypto-three-secret-infozip.zip', load('crypt.zip'))
PY
