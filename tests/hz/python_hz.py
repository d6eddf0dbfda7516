#!/usr/bin/env python3
"""Python's "hz" codec on the inputs of tavlin-hz's differential test.

    python_hz.py DIR

For every DIR/NAME.hz and DIR/NAME.utf8 this writes what Python makes of it, the way tavlin-hz
is asked to: NAME.hz decoded and NAME.utf8 encoded, each under both error modes, into
DIR/NAME.<decode|encode>-<strict|replace>.expected. Under strict the file holds the offset of the
first bad byte (or -1) on a line of its own, then the output up to that byte.

Tavlin reads two pairs as CP936 does, where Python's GB2312 table differs: A1A4 is U+00B7 MIDDLE
DOT (Python: U+30FB) and A1AA U+2014 EM DASH (Python: U+2015); both of Python's characters still
encode to them. What Python decodes is read that way, and the two are given to Python's encoder in
its own forms.
"""
import pathlib
import sys

AS_TAVLIN_READS = str.maketrans({"\u30fb": "\u00b7", "\u2015": "\u2014"})
AS_PYTHON_WRITES = str.maketrans({"\u00b7": "\u30fb", "\u2014": "\u2015"})


def hz_decode(data, errors="strict"):
    return data.decode("hz", errors).translate(AS_TAVLIN_READS)


def hz_encode(text, errors="strict"):
    return text.translate(AS_PYTHON_WRITES).encode("hz", errors)


def decode_strict(data):
    try:
        return -1, hz_decode(data).encode("utf-8")
    except UnicodeDecodeError as e:
        return e.start, hz_decode(data[: e.start]).encode("utf-8")


def encode_strict(data):
    # The first bad byte is where the UTF-8 breaks or where the first character without a
    # GB2312 form begins, whichever comes first.
    bad = -1
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        bad, text = e.start, data[: e.start].decode("utf-8")
    try:
        hz_encode(text)
    except UnicodeEncodeError as e:
        bad = len(text[: e.start].encode("utf-8"))
    if bad < 0:
        return -1, hz_encode(text)
    return bad, hz_encode(data[:bad].decode("utf-8"))


def main():
    folder = pathlib.Path(sys.argv[1])
    for path in sorted(folder.glob("*.hz")):
        data = path.read_bytes()
        bad, out = decode_strict(data)
        path.with_suffix(".decode-strict.expected").write_bytes(b"%d\n" % bad + out)
        path.with_suffix(".decode-replace.expected").write_bytes(hz_decode(data, "replace").encode("utf-8"))
    for path in sorted(folder.glob("*.utf8")):
        data = path.read_bytes()
        bad, out = encode_strict(data)
        path.with_suffix(".encode-strict.expected").write_bytes(b"%d\n" % bad + out)
        path.with_suffix(".encode-replace.expected").write_bytes(hz_encode(data.decode("utf-8", "replace"), "replace"))


if __name__ == "__main__":
    main()
