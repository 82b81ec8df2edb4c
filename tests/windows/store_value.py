#!/usr/bin/env python3
"""Reads and writes single values of a Tessly store file, so that a test can seed
schedules and settings before the program starts and read back what it stored,
without a Linux build of the program.

  store_value.py get FILE KEY         prints the value as JSON (a tuple as a list)
  store_value.py put FILE KEY JSON    JSON is the top list; a list inside it is a
                                      tuple of integers (tile_geometry)

Values are the program's self-describing byte form: header 80 05, one frame,
a list holding texts, integers or tuples of four integers, stop.
"""
import json
import sqlite3
import struct
import sys

TABLE = '"unnamed"'


def encode_item(item):
    if isinstance(item, str):
        data = item.encode("utf-8")
        if len(data) < 256:
            return b"\x8c" + bytes([len(data)]) + data + b"\x94"
        return b"\x58" + struct.pack("<I", len(data)) + data + b"\x94"
    if isinstance(item, bool) or not isinstance(item, (int, list)):
        raise ValueError(f"cannot store {item!r}")
    if isinstance(item, list):
        return b"\x28" + b"".join(encode_int(v) for v in item) + b"\x74\x94"
    return encode_int(item)


def encode_int(v):
    if 0 <= v <= 0xFF:
        return b"\x4b" + bytes([v])
    if 0 <= v <= 0xFFFF:
        return b"\x4d" + struct.pack("<H", v)
    if -(2**31) <= v < 2**31:
        return b"\x4a" + struct.pack("<i", v)
    raise ValueError(f"integer {v} is out of the range these tests need")


def encode(values):
    body = b"\x5d\x94"
    if len(values) == 1:
        body += encode_item(values[0]) + b"\x61"
    else:
        body += b"\x28" + b"".join(encode_item(v) for v in values) + b"\x65"
    body += b"\x2e"
    return b"\x80\x05\x95" + struct.pack("<Q", len(body)) + body


MARK = object()


def decode(data):
    stack, memo, at = [], [], 0

    def take(n):
        nonlocal at
        if at + n > len(data):
            raise ValueError("the value ends early")
        chunk = data[at : at + n]
        at += n
        return chunk

    def pop_to_mark():
        i = len(stack) - 1 - stack[::-1].index(MARK)
        items = stack[i + 1 :]
        del stack[i:]
        return items

    if take(2) != b"\x80\x05":
        raise ValueError("not a version 5 value")
    while True:
        op = take(1)[0]
        if op == 0x95:
            take(8)
        elif op == 0x5D:
            stack.append([])
        elif op == 0x94:
            memo.append(stack[-1])
        elif op == 0x28:
            stack.append(MARK)
        elif op == 0x8C:
            stack.append(take(take(1)[0]).decode("utf-8"))
        elif op == 0x58:
            stack.append(take(struct.unpack("<I", take(4))[0]).decode("utf-8"))
        elif op == 0x4B:
            stack.append(take(1)[0])
        elif op == 0x4D:
            stack.append(struct.unpack("<H", take(2))[0])
        elif op == 0x4A:
            stack.append(struct.unpack("<i", take(4))[0])
        elif op == 0x8A:
            stack.append(int.from_bytes(take(take(1)[0]), "little", signed=True))
        elif op == 0x74:
            stack.append(pop_to_mark())
        elif op == 0x61:
            item = stack.pop()
            stack[-1].append(item)
        elif op == 0x65:
            items = pop_to_mark()
            stack[-1].extend(items)
        elif op == 0x68:
            stack.append(memo[take(1)[0]])
        elif op == 0x6A:
            stack.append(memo[struct.unpack("<I", take(4))[0]])
        elif op == 0x2E:
            if len(stack) != 1:
                raise ValueError("stop before the list is complete")
            return stack[0]
        else:
            raise ValueError(f"unknown opcode {op:#04x}")


def main(argv):
    if len(argv) not in (4, 5) or argv[1] not in ("get", "put") or (argv[1] == "put") != (len(argv) == 5):
        sys.exit(__doc__)
    db = sqlite3.connect(argv[2])
    if argv[1] == "get":
        row = db.execute(f"SELECT value FROM {TABLE} WHERE key = ?", (argv[3],)).fetchone()
        if row is None:
            sys.exit(f"no key {argv[3]!r} in {argv[2]}")
        print(json.dumps(decode(bytes(row[0])), ensure_ascii=False))
    else:
        values = json.loads(argv[4])
        if not isinstance(values, list) or not values:
            sys.exit("the value must be a non-empty JSON list")
        db.execute(f"CREATE TABLE IF NOT EXISTS {TABLE} (key TEXT PRIMARY KEY, value BLOB)")
        db.execute(f"REPLACE INTO {TABLE} (key, value) VALUES (?, ?)", (argv[3], encode(values)))
        db.commit()


if __name__ == "__main__":
    main(sys.argv)
