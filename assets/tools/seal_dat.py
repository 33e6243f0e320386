#!/usr/bin/env python3
"""Seals the game datafile: seal_dat.py DAT writes into object 30, a 4-byte
data object, the CRC-32 of the whole file with those 4 bytes read as zeros.
The game refuses a datafile whose seal does not match its bytes."""
import struct
import sys
import zlib

SEAL_OBJECT = 30


def seal_offset(data):
    magic, dat_magic, count = struct.unpack_from(">III", data, 0)
    if magic != 0x736C682E or dat_magic != 0x414C4C2E or count <= SEAL_OBJECT:
        sys.exit("seal_dat: not an uncompressed datafile of the game's objects")
    at = 12
    for index in range(count):
        (kind,) = struct.unpack_from(">I", data, at)
        while kind == 0x70726F70:  # "prop": type, size, data
            (size,) = struct.unpack_from(">i", data, at + 8)
            at += 12 + size
            (kind,) = struct.unpack_from(">I", data, at)
        stored, unpacked = struct.unpack_from(">ii", data, at + 4)
        at += 12
        if index == SEAL_OBJECT:
            if kind != 0x44415441 or stored != 4 or unpacked != 4:
                sys.exit("seal_dat: object 30 is not a 4-byte data object")
            return at
        at += stored


path = sys.argv[1]
with open(path, "rb") as f:
    data = bytearray(f.read())
at = seal_offset(data)
data[at:at + 4] = bytes(4)
data[at:at + 4] = struct.pack(">I", zlib.crc32(bytes(data)) & 0xFFFFFFFF)
with open(path, "wb") as f:
    f.write(data)
