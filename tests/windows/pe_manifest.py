"""Prints the application manifest of a Windows executable: the resource of
type RT_MANIFEST (24), id 1, read from the PE file's resource section."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
optional = pe + 24
# PE32+: the data directories start 112 bytes into the optional header; the
# resource table is the third.
rsrc_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
table = optional + optional_size
for i in range(sections):
    _, _, va, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
    size = struct.unpack_from("<I", data, table + 40 * i + 16)[0]
    if va <= rsrc_rva < va + size:
        base = raw + (rsrc_rva - va)
        section_va, section_raw = va, raw
        break
else:
    sys.exit("no resource section")


def entries(offset):
    named, ids = struct.unpack_from("<HH", data, base + offset + 12)
    for k in range(named + ids):
        name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
        yield name, target


def find(offset, wanted):
    for name, target in entries(offset):
        if wanted is None or name == wanted:
            return target & 0x7FFFFFFF
    sys.exit("no manifest resource")


lang_dir = find(find(find(0, 24), 1), None)
rva, size = struct.unpack_from("<II", data, base + lang_dir)
start = section_raw + (rva - section_va)
sys.stdout.write(data[start:start + size].decode("utf-8"))
