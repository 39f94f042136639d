#!/usr/bin/env python3
"""Builds the catalogue and orbital-elements files of the program folder.

    python3 tools/make_data.py [--source DIR] [--out DIR]

Reads, from the source folder (default: data_sources/ of the repository):
  messier.tsv   the 110 Messier objects (OpenNGC, CC-BY-SA-4.0)
  ngc.tsv       NGC and IC objects (OpenNGC, CC-BY-SA-4.0)
  elements.txt  mean Keplerian elements at J2000 with rates (E. M. Standish, JPL)
and writes into the output folder (default: data/ of the repository):
  messier.lst   section [Messier]
  HCNGC.lst     sections [NGC] and [IC], without duplicate and nonexistent entries
  objects.lst   the default catalogue: a section [PLANETS] (whose positions the program
                computes when it shows the section), then [Messier], [NGC] and [IC]
  p_elem_t2.txt the elements with a comment header naming their source

Catalogue lines have three words: the name (its words joined by "_"), the right ascension in
the hours form ("5h34m31.9s") and the declination in the degrees form (22d00'52.1"), both
truncated to a tenth of a second and written without padding blanks; a common name may follow
as a comment. Every file is UTF-8 with CR LF line ends. Standard library only.
"""

import argparse
import csv
import sys
from fractions import Fraction
from pathlib import Path

CRLF = "\r\n"


def split_tenths(value):
    """Whole units, minutes, seconds and tenths of an exact non-negative value in seconds,
    each truncated (never rounded), as the program's text forms do."""
    units = value // 3600
    minutes = (value - units * 3600) // 60
    seconds = value - units * 3600 - minutes * 60
    whole = seconds // 1
    tenths = (seconds - whole) * 10 // 1
    return int(units), int(minutes), int(whole), int(tenths)


def sexagesimal(text):
    """'05 34 31.97' or '-00 49 23.9' -> (negative, exact seconds)."""
    text = text.strip()
    negative = text.startswith("-")
    parts = text.lstrip("+-").split()
    if len(parts) != 3:
        raise ValueError(f"not 'd m s': {text!r}")
    d, m, s = (Fraction(p) for p in parts)
    if not (0 <= m < 60 and 0 <= s < 60):
        raise ValueError(f"minutes or seconds out of range: {text!r}")
    return negative, d * 3600 + m * 60 + s


def hours_form(text):
    negative, value = sexagesimal(text)
    if negative:
        raise ValueError(f"negative right ascension: {text!r}")
    h, m, s, p = split_tenths(value)
    return f"{h}h{m:02d}m{s:02d}.{p}s"


def degrees_form(text):
    negative, value = sexagesimal(text)
    d, m, s, p = split_tenths(value)
    sign = "-" if negative and value != 0 else ""
    return f"{sign}{d}d{m:02d}'{s:02d}.{p}\""


def object_line(name, ra, dec, comment=""):
    words = name.split()
    if not words:
        raise ValueError("object without a name")
    line = f"{'_'.join(words)} {hours_form(ra)} {degrees_form(dec)}"
    comment = " ".join(comment.split())
    return f"{line} {comment}" if comment else line


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    if not rows or not rows[0] or not rows[0][0].startswith("#"):
        raise ValueError(f"{path}: missing header line")
    header = [h.lstrip("#") for h in rows[0]]
    return [dict(zip(header, row)) for row in rows[1:] if row]


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(CRLF.join(lines) + CRLF)


# The section [PLANETS] needs one object line to be listed. A line of one word is read as an
# object with an empty name, which no name search can find, and the program shows the computed
# planets in place of the section's own lines.
PLANETS_SECTION = ["[PLANETS]", "computed"]


def make_messier(source, out):
    rows = read_tsv(source / "messier.tsv")
    lines = ["[Messier]"]
    for r in rows:
        lines.append(object_line(r["id"], r["ra_j2000_hms"], r["dec_j2000_dms"], r["name"]))
    if len(lines) != 111:
        raise ValueError(f"expected 110 Messier objects, found {len(lines) - 1}")
    write_lines(out / "messier.lst", lines)
    return lines


def make_ngc(source, out):
    rows = read_tsv(source / "ngc.tsv")
    sections = {"NGC": [], "IC": []}
    for r in rows:
        if r["type"] in ("Dup", "NonEx"):
            continue
        prefix = r["name"].split()[0]
        if prefix not in sections:
            raise ValueError(f"unexpected catalogue name {r['name']!r}")
        comment = " ".join(x for x in (r["messier"], r["common_name"]) if x)
        sections[prefix].append(
            object_line(r["name"], r["ra_j2000_hms"], r["dec_j2000_dms"], comment))
    lines = ["[NGC]"] + sections["NGC"] + ["[IC]"] + sections["IC"]
    write_lines(out / "HCNGC.lst", lines)
    return lines


def make_objects(out, messier_lines, ngc_lines):
    lines = PLANETS_SECTION + messier_lines + ngc_lines
    write_lines(out / "objects.lst", lines)
    return len(lines) - len(PLANETS_SECTION) - 3  # without the three other headers


def make_elements(source, out):
    with open(source / "elements.txt", encoding="utf-8", newline="") as f:
        body = [line.rstrip("\r\n") for line in f]
    while body and not body[-1].strip():
        body.pop()
    header = [
        "# Mean Keplerian elements at J2000 (2000 January 1, 12 h) with their rates per Julian",
        "# century, for 1800-2050: E. M. Standish (JPL), Explanatory Supplement to the",
        "# Astronomical Almanac (1992); US-Government figures, public domain. Earth is the",
        "# Earth-Moon barycentre.",
        "# Name line: a [AU], e, I, L, long. of perihelion, long. of node [degrees].",
        "# Next line (indented): their rates [AU/cy, 1/cy, then arcseconds per century x4].",
    ]
    write_lines(out / "p_elem_t2.txt", header + body)


LICENCE = """\
Catalogue files messier.lst, HCNGC.lst and objects.lst
======================================================

These three files are derived from OpenNGC by Mattia Verga
(https://github.com/mattiaverga/OpenNGC) and are licensed under the Creative Commons
Attribution-ShareAlike 4.0 International licence (CC-BY-SA-4.0,
https://creativecommons.org/licenses/by-sa/4.0/). Changes: positions converted to the
program's hours and degrees forms (truncated to a tenth of a second), duplicate and
nonexistent entries left out, names and common names rearranged into catalogue lines;
objects.lst joins the other two after a section for the planets. M102 is NGC 5866, as most published lists have it. The licence covers these data files only,
not the program that reads them.

Orbital elements file p_elem_t2.txt
===================================

Mean Keplerian elements and rates by E. M. Standish (JPL), Explanatory Supplement to the
Astronomical Almanac (1992). US-Government figures, public domain.
"""


def main(argv):
    repo = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=Path, default=repo / "data_sources")
    parser.add_argument("--out", type=Path, default=repo / "data")
    args = parser.parse_args(argv)
    args.out.mkdir(parents=True, exist_ok=True)

    messier = make_messier(args.source, args.out)
    ngc = make_ngc(args.source, args.out)
    objects = make_objects(args.out, messier, ngc)
    make_elements(args.source, args.out)
    write_lines(args.out / "CATALOGUES-LICENSE.txt", LICENCE.rstrip("\n").split("\n"))
    ngc_count = sum(1 for line in ngc if line.startswith("NGC_"))
    ic_count = sum(1 for line in ngc if line.startswith("IC_"))
    print(f"messier.lst: {len(messier) - 1} objects; HCNGC.lst: {ngc_count} NGC, {ic_count} IC; "
          f"objects.lst: {objects} objects and the planets; p_elem_t2.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
