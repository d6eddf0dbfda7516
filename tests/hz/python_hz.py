#!/usr/bin/env python3
"""Python's "hz" codec on the inputs of tavlin-hz's differential test.

    python_hz.py DIR

For every DIR/NAME.hz and DIR/NAME.utf8 this writes what Python makes of it, the way tavlin-hz
is asked to: NAME.hz decoded and NAME.utf8 encoded, each under both error modes, into
DIR/NAME.<decode|encode>-<strict|replace>.expected. Under strict the file holds the offset of the
first bad byte (or -1) on a line of its own, then the output up to that byte.
"""
import pathlib
import sys


def decode_strict(data):
    try:
        return -1, data.decode("hz").encode("utf-8")
    except UnicodeDecodeError as e:
        return e.start, data[: e.start].decode("hz").encode("utf-8")


def encode_strict(data):
    # The first bad byte is where the UTF-8 breaks or where the first character without a
    # GB2312 form begins, whichever comes first.
    bad = -1
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        bad, text = e.start, data[: e.start].decode("utf-8")
    try:
        text.encode("hz")
    except UnicodeEncodeError as e:
        bad = len(text[: e.start].encode("utf-8"))
    if bad < 0:
        return -1, text.encode("hz")
    return bad, data[:bad].decode("utf-8").encode("hz")


def main():
    folder = pathlib.Path(sys.argv[1])
    for path in sorted(folder.glob("*.hz")):
        data = path.read_bytes()
        bad, out = decode_strict(data)
        path.with_suffix(".decode-strict.expected").write_bytes(b"%d\n" % bad + out)
        path.with_suffix(".decode-replace.expected").write_bytes(data.decode("hz", "replace").encode("utf-8"))
    for path in sorted(folder.glob("*.utf8")):
        data = path.read_bytes()
        bad, out = encode_strict(data)
        path.with_suffix(".encode-strict.expected").write_bytes(b"%d\n" % bad + out)
        path.with_suffix(".encode-replace.expected").write_bytes(data.decode("utf-8", "replace").encode("hz", "replace"))


if __name__ == "__main__":
    main()
