#!/usr/bin/env python3
"""Wraps a PNG picture into a Windows icon file (one PNG-compressed image,
as Windows Vista and later read them): png_to_ico.py IN.png OUT.ico"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
    sys.exit(f"{sys.argv[1]}: not a PNG picture")
width, height = struct.unpack(">II", data[16:24])
if width > 256 or height > 256:
    sys.exit(f"{sys.argv[1]}: an icon is at most 256 x 256, not {width} x {height}")
header = struct.pack("<HHH", 0, 1, 1)  # reserved, type icon, one image
# 256 is written as 0; planes 1, 32 bits a pixel; the image follows the directory.
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), 6 + 16)
with open(sys.argv[2], "wb") as out:
    out.write(header + entry + data)
