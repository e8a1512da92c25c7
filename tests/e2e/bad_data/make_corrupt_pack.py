#!/usr/bin/env python3
"""Writes a copy of the game's pack whose files are damaged the way bad downloads and bad
edits damage them: every PNG with a broken signature, every MP3 replaced by random bytes, a
font description with garbage lines before its Bitmap line, and particle presets cut to
10 bytes. Usage: make_corrupt_pack.py SOURCE_PACK OUTPUT_PACK"""
import random
import sys
import zipfile

# Font lines no writer would produce: numbers out of every range, missing fields, a code
# above FF, a quote left open at the end, no equals sign, binary bytes, an overlong line.
FONT_GARBAGE = [
    b"Char=41,0,0,2147483647,2147483647,-2147483648,2147483647",
    b"Char=42,-5,-7,-64,-64,99999999999,1",
    b"Char=3F,1e30,nan,inf,,,",
    b"Char=FFFFFFFFFFFF,1,2,3,4,5,6",
    b"Char=20,,,,,,",
    b'Char="',
    b"Char 43 1 2 3",
    b"Bitmap",
    b"C" * 1000,
]


def main():
    source, target = sys.argv[1], sys.argv[2]
    rng = random.Random(7)
    FONT_GARBAGE.append(bytes(rng.randrange(1, 256) for _ in range(300)))
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w") as out:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename.endswith(".png"):
                data = b"\x89PNX\r\n\x1a\n" + data[8:]
            elif info.filename.endswith(".mp3"):
                data = bytes(rng.randrange(256) for _ in range(min(len(data), 100000)))
            elif info.filename.endswith(".fnt"):
                header, rest = data.split(b"\n", 1)
                data = header + b"\n" + b"\n".join(FONT_GARBAGE) + b"\n" + rest
            elif info.filename.endswith(".psi"):
                data = data[:10]
            out.writestr(info, data)


if __name__ == "__main__":
    main()
