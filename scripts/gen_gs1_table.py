#!/usr/bin/env python3
"""Writes src/symbologies/gs1_tables.hpp, the GS1 Application Identifier table
and the code lists its linters look values up in, from their sources:

  gs1-syntax-dictionary.txt    the GS1 Barcode Syntax Dictionary (GS1 AISBL), and
  package-types.txt            UN/ECE Recommendation 21 package type codes, both in
                               the reference folder beside the checkout
                               (../shared/reference/gs1, or --reference DIR), whose
                               README names the dictionary's release
  /usr/share/iso-codes/json/   ISO 3166-1 and ISO 4217, Debian's iso-codes

A new release of any of them is one re-run:  scripts/gen_gs1_table.py
With --check the table is generated again and compared with the committed one.
Python 3 standard library only.
"""

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "src/symbologies/gs1_tables.hpp"
REFERENCE = ROOT.parent / "shared/reference/gs1"

# "[N3],iso3166", "X..20", "N13,csum,gcppos1": optional brackets, type,
# fixed length or "..max", then the linters.
COMPONENT = re.compile(r"^(\[)?([NXYZ])(\d+|\.\.\d+)(\])?((?:,[a-z0-9]+)*)$")
AI_PATTERN = re.compile(r"^[0-9][0-9n]{1,3}$")
FLAGS = set("*!?\"$%&'()+,-./:;<=>@[\\]^_`{|}~")
CSET = {"N": "n", "X": "x", "Y": "y", "Z": "z"}
MAX_COMPONENTS = 5
MAX_LINTERS = 3


def fail(path, number, message):
    sys.exit(f"{path}:{number}: {message}")


def parse_dictionary(path):
    release = None
    entries = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("#"):
            m = re.match(r"#\s*Release:\s*(\S.*)$", line)
            if m and release is None:
                release = m.group(1).strip()
            continue
        body, _, title = line.partition("#")
        tokens = body.split()
        if not tokens:
            continue
        ais = tokens.pop(0)
        first, _, last = ais.partition("-")
        last = last or first
        if not (first.isdigit() and last.isdigit() and len(first) == len(last) and first <= last
                and 2 <= len(first) <= 4):
            fail(path, number, f"bad AI or AI range {ais!r}")
        flags = ""
        if tokens and set(tokens[0]) <= FLAGS:
            flags = tokens.pop(0)
        components = []
        while tokens and COMPONENT.match(tokens[0]):
            opening, cset, length, closing, linters = COMPONENT.match(tokens.pop(0)).groups()
            if bool(opening) != bool(closing):
                fail(path, number, "unbalanced brackets of an optional component")
            if length.startswith(".."):
                low, high = 1, int(length[2:])
            else:
                low = high = int(length)
            linters = [l for l in linters.split(",") if l]
            if len(linters) > MAX_LINTERS:
                fail(path, number, f"more than {MAX_LINTERS} linters on one component")
            components.append((CSET[cset], low, high, bool(opening), linters))
        if not components or len(components) > MAX_COMPONENTS:
            fail(path, number, f"1 to {MAX_COMPONENTS} components expected")
        for i, (_, low, high, optional, _) in enumerate(components):
            if low != high and i != len(components) - 1:
                fail(path, number, "only the last component may have a variable length")
            if i and components[i - 1][3] and not optional:
                fail(path, number, "a mandatory component follows an optional one")
        req, ex = [], []
        for token in tokens:
            key, _, value = token.partition("=")
            if key in ("req", "ex"):
                groups = value.split(",")
                for group in groups:
                    for ai in group.split("+"):
                        if not AI_PATTERN.match(ai):
                            fail(path, number, f"bad AI pattern {ai!r} in {token!r}")
                if key == "req":
                    req.append(value)  # each req= is a rule of its own
                else:
                    ex.extend(groups)  # every ex= pattern excludes
            elif not re.match(r"^[a-z]+(=.*)?$", token):
                fail(path, number, f"unreadable attribute {token!r}")
        entries.append({
            "first": first, "last": last, "predefined": "*" in flags,
            "components": components, "req": " ".join(req), "ex": ",".join(ex),
            "title": title.strip(),
        })
    if [e["first"] for e in entries] != sorted(e["first"] for e in entries):
        sys.exit(f"{path}: the entries are not in lexical order of their AIs")
    seen = set()
    for e in entries:
        for n in range(int(e["first"]), int(e["last"]) + 1):
            ai = str(n).zfill(len(e["first"]))
            if ai in seen:
                sys.exit(f"{path}: AI {ai} is defined twice")
            seen.add(ai)
    return release, entries


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def entry_row(e):
    parts = []
    for cset, low, high, optional, linters in e["components"]:
        linter_list = ", ".join(f"gs1_linter::{l}" for l in linters)
        parts.append(f"{{gs1_cset::{cset}, {low}, {high}, {'true' if optional else 'false'}, {{{linter_list}}}}}")
    return (f"    {{{cpp_string(e['first'])}, {cpp_string(e['last'])}, {'true' if e['predefined'] else 'false'}, "
            f"{{{{{', '.join(parts)}}}}}, {cpp_string(e['req'])}, {cpp_string(e['ex'])}}},"
            + (f"  // {e['title']}" if e["title"] else ""))


def wrapped(items, per_line):
    lines = []
    for i in range(0, len(items), per_line):
        lines.append("    " + ", ".join(items[i:i + per_line]) + ",")
    return "\n".join(lines)


def iso_codes_version():
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "iso-codes"], capture_output=True,
                             text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        out = ""
    if not out:
        sys.exit("iso-codes is not installed (scripts/deps.sh test installs it)")
    return out


def generate(args):
    dictionary = Path(args.reference) / "gs1-syntax-dictionary.txt"
    release, entries = parse_dictionary(dictionary)
    if not release or release == "UNSET":
        # The dictionary's own header names no release: its folder's README names the commit.
        readme = (dictionary.parent / "README.md").read_text(encoding="utf-8")
        named = re.search(r"commit ([0-9a-f]{7,40}) of (\d{4}-\d{2}-\d{2})", readme)
        if not named:
            sys.exit(f"{dictionary.parent / 'README.md'}: no 'commit HASH of DATE' names the release")
        release = f"commit {named.group(1)} of {named.group(2)}"
    iso_dir = Path(args.iso_codes)
    countries = json.loads((iso_dir / "iso_3166-1.json").read_text(encoding="utf-8"))["3166-1"]
    currencies = json.loads((iso_dir / "iso_4217.json").read_text(encoding="utf-8"))["4217"]
    numeric = sorted({int(c["numeric"]) for c in countries})
    alpha2 = sorted({c["alpha_2"] for c in countries})
    currency = sorted({int(c["numeric"]) for c in currencies})
    package_types = sorted({l.strip() for l in (Path(args.reference) / "package-types.txt").read_text(encoding="utf-8").splitlines()
                            if l.strip()})
    for p in package_types:
        if not re.match(r"^[0-9A-Z]{1,4}$", p):
            sys.exit(f"package-types.txt: bad package type {p!r}")
    iso_version = iso_codes_version()
    ai_count = sum(int(e["last"]) - int(e["first"]) + 1 for e in entries)

    return f"""\
// Generated by scripts/gen_gs1_table.py: do not edit, re-run the script.
// Sources:
//   gs1_ai_table: the GS1 Barcode Syntax Dictionary (GS1 AISBL, Apache License 2.0),
//     {release}, gs1-syntax-dictionary.txt: {len(entries)} entries, {ai_count} AIs
//   gs1_package_types: UN/ECE Recommendation 21 codes, package-types.txt
//   iso3166_numeric, iso3166_alpha2: ISO 3166-1, iso4217_numeric: ISO 4217,
//     from Debian's iso-codes {iso_version}
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "symbologies/gs1.hpp"

namespace barimg {{

inline constexpr std::string_view gs1_dictionary_release = {cpp_string(release)};
inline constexpr std::size_t gs1_dictionary_ai_count = {ai_count};

// first AI, last AI, predefined length (no FNC1 after it), components
// {{type, min, max, optional, linters}}, req= rules (one per space), ex= patterns
inline constexpr std::array<gs1_ai_entry, {len(entries)}> gs1_ai_table = {{{{
{chr(10).join(entry_row(e) for e in entries)}
}}}};

inline constexpr std::array<std::uint16_t, {len(numeric)}> iso3166_numeric = {{{{
{wrapped([str(n) for n in numeric], 16)}
}}}};

inline constexpr std::array<std::string_view, {len(alpha2)}> iso3166_alpha2 = {{{{
{wrapped([cpp_string(a) for a in alpha2], 16)}
}}}};

inline constexpr std::array<std::uint16_t, {len(currency)}> iso4217_numeric = {{{{
{wrapped([str(n) for n in currency], 16)}
}}}};

inline constexpr std::array<std::string_view, {len(package_types)}> gs1_package_types = {{{{
{wrapped([cpp_string(p) for p in package_types], 16)}
}}}};

}}  // namespace barimg
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reference", default=str(REFERENCE),
                        help="the folder of gs1-syntax-dictionary.txt, package-types.txt and their README")
    parser.add_argument("--iso-codes", default="/usr/share/iso-codes/json")
    parser.add_argument("--output", default=str(OUTPUT))
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed table instead of writing it; exit 1 when they differ")
    args = parser.parse_args()
    text = generate(args)
    output = Path(args.output)
    if args.check:
        if not output.exists() or output.read_text(encoding="utf-8") != text:
            sys.exit(f"{output} is not what scripts/gen_gs1_table.py makes of its sources: re-run it")
        return
    output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
