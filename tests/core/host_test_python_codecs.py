#!/usr/bin/env python3
"""Python's codecs as a second witness for the host encodings' tests (host_encoding_test.cpp).

Usage: host_test_python_codecs.py CODEC   (gb2312, gbk, gb18030, cp950)

Writes to standard output, as little-endian 32-bit numbers: what CODEC decodes each byte 0x80 to
0xFF to, alone; each pair, lead 0x81 to 0xFE by trail 0x40 to 0xFE; for gb18030 each four-byte code
(0x81-0xFE, 0x30-0x39, 0x81-0xFE, 0x30-0x39) in order; then the bytes each character U+0080 to
U+10FFFF encodes to, packed first byte lowest (surrogates as 0). A character is 0 where the codec
refuses the bytes or makes more or less than one character of them; bytes 0 where it refuses it.
"""

import array
import sys


def decoded(codec, data):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return 0
    return ord(text) if len(text) == 1 else 0


def main():
    codec = sys.argv[1]
    out = array.array("I")
    out.extend(decoded(codec, bytes([b])) for b in range(0x80, 0x100))
    out.extend(decoded(codec, bytes([lead, trail])) for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF))
    if codec == "gb18030":
        out.extend(decoded(codec, bytes([b1, b2, b3, b4]))
                   for b1 in range(0x81, 0xFF) for b2 in range(0x30, 0x3A)
                   for b3 in range(0x81, 0xFF) for b4 in range(0x30, 0x3A))
    for ch in range(0x80, 0x110000):
        packed = 0
        if not 0xD800 <= ch < 0xE000:
            try:
                packed = int.from_bytes(chr(ch).encode(codec), "little")
            except UnicodeEncodeError:
                pass
        out.append(packed)
    if sys.byteorder != "little":
        out.byteswap()
    sys.stdout.buffer.write(out.tobytes())


if __name__ == "__main__":
    main()
