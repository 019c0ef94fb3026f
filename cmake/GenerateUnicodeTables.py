#!/usr/bin/env python3
"""Writes the character tables of platform/Unicode.cpp from the Unicode Character Database.

Usage: GenerateUnicodeTables.py DATA_DIR OUTPUT_HEADER

DATA_DIR holds UnicodeData.txt and PropList.txt (Debian's unicode-data puts them in
/usr/share/unicode). For every code point the tables give what the program asks of a
character: White_Space, a letter (general category L*), a decimal digit (Nd), and the simple
upper and lower case mappings. They come as a two-stage table: the code point's block selects
a block of fact numbers, the fact number a record. Only the standard library is used, so any
host python3 can write the tables for any target.
"""

import os
import re
import sys

CODE_POINTS = 0x110000
BLOCK_SHIFT = 7  # 128 code points a block: the smallest tables for this data
WHITE_SPACE, LETTER, DECIMAL_DIGIT = 1, 2, 4


def fail(message):
    sys.exit(f"GenerateUnicodeTables.py: {message}")


def code_point(text, where):
    try:
        value = int(text, 16)
    except ValueError:
        fail(f"{where}: not a code point: {text!r}")
    if not 0 <= value < CODE_POINTS:
        fail(f"{where}: beyond U+10FFFF: {text!r}")
    return value


def read_unicode_data(path, flags, upper, lower):
    range_start = None
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            where = f"{path}:{number}"
            fields = line.rstrip("\n").split(";")
            if len(fields) != 15:
                fail(f"{where}: expected 15 fields, found {len(fields)}")
            point = code_point(fields[0], where)
            name, category = fields[1], fields[2]
            # Large blocks (CJK ideographs, Hangul syllables, ...) are given by their first and
            # last code points only.
            if name.endswith(", First>"):
                range_start = point
                continue
            first = range_start if name.endswith(", Last>") else point
            range_start = None
            if first is None or first > point:
                fail(f"{where}: a range's last line without its first")
            fact = (LETTER if category.startswith("L") else 0) | (DECIMAL_DIGIT if category == "Nd" else 0)
            for c in range(first, point + 1):
                flags[c] |= fact
                if fields[12]:
                    upper[c] = code_point(fields[12], where) - c
                if fields[13]:
                    lower[c] = code_point(fields[13], where) - c


def read_white_space(path, flags):
    version = None
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            where = f"{path}:{number}"
            if number == 1:
                match = re.match(r"# PropList-(\d+\.\d+\.\d+)\.txt", line)
                version = match.group(1) if match else None
            content = line.split("#", 1)[0].strip()
            if not content:
                continue
            points, _, prop = (part.strip() for part in content.partition(";"))
            if prop != "White_Space":
                continue
            first, _, last = points.partition("..")
            first = code_point(first, where)
            last = code_point(last, where) if last else first
            for c in range(first, last + 1):
                flags[c] |= WHITE_SPACE
    if version is None:
        fail(f"{path}: no version on its first line")
    return version


def smallest_type(count):
    return "std::uint8_t" if count <= 0x100 else "std::uint16_t"


def rows(values, per_line=24):
    values = list(values)
    return "\n".join(
        "    " + ", ".join(str(v) for v in values[i : i + per_line]) + "," for i in range(0, len(values), per_line)
    )


def main():
    if len(sys.argv) != 3:
        fail("usage: GenerateUnicodeTables.py DATA_DIR OUTPUT_HEADER")
    data_dir, output = sys.argv[1], sys.argv[2]
    flags = [0] * CODE_POINTS
    upper = [0] * CODE_POINTS
    lower = [0] * CODE_POINTS
    read_unicode_data(f"{data_dir}/UnicodeData.txt", flags, upper, lower)
    version = read_white_space(f"{data_dir}/PropList.txt", flags)

    records = {(0, 0, 0): 0}  # the first record is what a code point beyond the tables gets
    fact_of = [records.setdefault((flags[c], upper[c], lower[c]), len(records)) for c in range(CODE_POINTS)]
    block_size = 1 << BLOCK_SHIFT
    blocks = {}
    block_of = [
        blocks.setdefault(tuple(fact_of[start : start + block_size]), len(blocks))
        for start in range(0, CODE_POINTS, block_size)
    ]

    header = f"""// Written at build time by cmake/GenerateUnicodeTables.py from the Unicode Character Database
// {version}; not to be edited.
#pragma once

#include <cstdint>

namespace Korvane::Cli::Platform::Unicode::Tables {{

enum Property : std::uint8_t {{ WhiteSpace = {WHITE_SPACE}, Letter = {LETTER}, DecimalDigit = {DECIMAL_DIGIT} }};

struct CharacterFacts {{
    std::uint8_t properties;
    std::int32_t upperDelta;  // the simple upper case mapping, as an offset from the character
    std::int32_t lowerDelta;
}};

inline constexpr CharacterFacts Records[] = {{
{rows((f"{{{f}, {u}, {l}}}" for f, u, l in records), 6)}
}};

inline constexpr {smallest_type(len(blocks))} BlockOf[] = {{
{rows(block_of)}
}};

inline constexpr {smallest_type(len(records))} FactOf[][{block_size}] = {{
{chr(10).join("    {" + ", ".join(str(v) for v in block) + "}," for block in blocks)}
}};

// What is known of `c`; a value beyond U+10FFFF is no character and has no facts.
constexpr const CharacterFacts& FactsOf(char32_t c) {{
    if (c >= {CODE_POINTS:#x}) return Records[0];
    return Records[FactOf[BlockOf[c >> {BLOCK_SHIFT}]][c & {block_size - 1:#x}]];
}}

}}  // namespace Korvane::Cli::Platform::Unicode::Tables
"""
    # Written aside and moved into place, so that an interrupted run leaves no half table behind.
    with open(output + ".part", "w", encoding="utf-8", newline="\n") as out:
        out.write(header)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
