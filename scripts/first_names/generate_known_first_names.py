#!/usr/bin/env python3
"""Writes the given-name table src/app/detection/known_first_names_data.inc.

The table's bulk is the female and male first-name lists of the npm data packages pinned in
sources.txt, merged, lower-cased and de-duplicated, less drops.txt and less the entries that are
ordinary English words rather than names in use (the rule below), refilled to the table's size
and length profile with the most given US names; then additions.txt: entries with a space join
the alphabetical bulk, the others are appended in file order.

An entry goes when
  - the Debian word lists hold it in lower case (an English word) and it is not a frequent
    given name: fewer than WORD_NAME_BIRTHS US births 1880-2024 carry it, or the name sweep
    never takes it as a name word (one of its stop words, such as "bill"), or
  - the word lists hold it only capitalised (a place, surname or brand such as York) and fewer
    than PROPER_NOUN_BIRTHS US births carry it,
unless kept.txt names it, it is also a document, place or particle word of the name filter
(read from the filter's sources), or it is in additions.txt.

The npm packages are read once into source_names.tsv (committed), so that --check runs offline.

  generate_known_first_names.py                      # read the packages, rewrite both files
  generate_known_first_names.py --tarballs DIR       # the same from packed tarballs in DIR
  generate_known_first_names.py --check              # exit 1 when the table is stale
  generate_known_first_names.py --check --tarballs DIR   # also check source_names.tsv
  generate_known_first_names.py --report             # what the rule dropped and added

Reading the packages needs npm and the npm registry, or --tarballs DIR; every tarball is checked
against the integrity recorded in sources.txt, every word list against its sha256.
"""

import argparse
import sys

import name_sources as src

OUTPUT = src.DETECTION / "known_first_names_data.inc"
SNAPSHOT = src.HERE / "source_names.tsv"
LINE_WIDTH = 100

# The 1,090 most given names; "nick" (50,460) stays, "archer" (28,135) and "job" go.
WORD_NAME_BIRTHS = 50_000
# York (966 births) goes; Igor, Yves or Moe go with it, as rare here as given names.
PROPER_NOUN_BIRTHS = 1_000
# Names only the births package knows enter source_names.tsv from this many births on.
SNAPSHOT_BIRTHS = 2_000
# Entries by length, as the name filter's table is laid out (8,509 in all).
LENGTH_PROFILE = {2: 25, 3: 291, 4: 1014, 5: 1975, 6: 2191, 7: 1569, 8: 913, 9: 374, 10: 121,
                  11: 26, 12: 7, 13: 1, 14: 1, 15: 1}


def write_snapshot(lists, births, packages):
    lines = [
        "# Given names read from the npm packages of sources.txt by generate_known_first_names.py;",
        "# do not edit by hand. Columns: name, first-name lists (f, m, fm, or - for none), US",
        f"# births 1880-2024. Names of no list are here from {SNAPSHOT_BIRTHS} births on.",
    ]
    lines += [f"# npm {name} {version} {integrity}" for name, version, integrity in packages]
    names = set(lists) | {n for n, count in births.items() if count >= SNAPSHOT_BIRTHS}
    for name in sorted(names):
        tags = "".join(sorted(lists.get(name, ()))) or "-"
        lines.append(f"{name}\t{tags}\t{births.get(name, 0)}")
    return "\n".join(lines) + "\n"


def read_snapshot(text, packages):
    pinned = [line.removeprefix("# npm ") for line in text.splitlines() if line.startswith("# npm ")]
    if pinned != [" ".join(p) for p in packages]:
        fail_stale(SNAPSHOT, "holds other package versions than sources.txt")
    lists, births = {}, {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        name, tags, count = line.split("\t")
        if tags != "-":
            lists[name] = set(tags)
        births[name] = int(count)
    return lists, births


def fail_stale(path, why):
    src.fail(f"{path.relative_to(src.ROOT)} {why}; run the generator")


def build_table(lists, births):
    lower_words, proper_nouns = src.read_word_lists()
    stop_words = src.filter_set("name_matching.cpp", "nameStopWords")
    rule_rows = (src.filter_set("name_filter.cpp", "_documentWords")
                 | src.filter_set("name_filter.cpp", "_placeWords")
                 | src.filter_set("name_filter.cpp", "nameParticles"))
    filter_words = (rule_rows | stop_words | src.filter_set("name_filter.cpp", "_salutationWords")
                    | src.filter_set("name_filter.cpp", "_roleTitleWords"))
    kept = set(src.read_list(src.HERE / "kept.txt"))
    additions = src.read_list(src.HERE / "additions.txt")

    merged = set(lists)
    for drop in src.read_list(src.HERE / "drops.txt"):
        if drop not in merged:
            src.fail(f"drops.txt: {drop!r} is not in the source lists")
        merged.remove(drop)
    if len(set(additions)) != len(additions):
        src.fail("additions.txt holds duplicates")
    for name in additions:
        if not src.ADDITION_FORM.match(name):
            src.fail(f"additions.txt: {name!r} is not lower-case a-z")
        if name in merged:
            src.fail(f"additions.txt: {name!r} is already in the source lists")
    for name in kept:
        if name not in merged:
            src.fail(f"kept.txt: {name!r} is not in the source lists")

    def why_dropped(name):
        count = births.get(name, 0)
        if name in lower_words and (count < WORD_NAME_BIRTHS or name in stop_words):
            return "word"
        if name in proper_nouns and count < PROPER_NOUN_BIRTHS:
            return "proper noun"
        return None

    dropped = {}
    for name in sorted(merged):
        reason = why_dropped(name)
        if reason and name not in kept and name not in rule_rows:
            dropped[name] = reason
    bulk = (merged - set(dropped)) | {name for name in additions if " " in name}
    tail = [name for name in additions if " " not in name]

    # Refill each length towards its share with the most given names that are no English word,
    # no rule would drop and no filter set holds.
    have = {}
    for name in bulk | set(tail):
        have[len(name)] = have.get(len(name), 0) + 1
    pool = sorted((n for n in births if n not in bulk and n not in tail and n not in lists
                   and n not in lower_words and not why_dropped(n) and n not in filter_words
                   and len(n) in LENGTH_PROFILE),
                  key=lambda n: (-births[n], n))
    refill = []
    for length, share in LENGTH_PROFILE.items():
        wanted = share - have.get(length, 0)
        refill += [n for n in pool if len(n) == length][:max(wanted, 0)]
    short = sum(LENGTH_PROFILE.values()) - len(bulk) - len(tail) - len(refill)
    if short > 0:
        taken = set(refill)
        refill += [n for n in pool if n not in taken][:short]
    names = sorted(bulk | set(refill)) + tail
    return names, {"dropped": dropped, "refill": refill}


def render(names):
    lines = [
        "// Generated by scripts/first_names/generate_known_first_names.py from the sources pinned in",
        "// scripts/first_names/sources.txt; do not edit by hand. Data: CC0-1.0, database: PDDL-1.0;",
        "// US births by name: public domain.",
    ]
    line = ""
    for name in names:
        item = f'"{name}",'
        if line and len(line) + 1 + len(item) > LINE_WIDTH:
            lines.append(line)
            line = ""
        line = f"{line} {item}" if line else item
    if line:
        lines.append(line)
    return "\n".join(lines) + "\n"


def print_report(names, report, births):
    dropped = report["dropped"]
    for reason in ("word", "proper noun"):
        went = sorted((n for n, r in dropped.items() if r == reason), key=lambda n: (-births.get(n, 0), n))
        print(f"dropped as {reason}: {len(went)}")
        print("  " + " ".join(f"{n}:{births.get(n, 0)}" for n in went))
    print(f"refilled: {len(report['refill'])}")
    print("  " + " ".join(sorted(report["refill"])))
    profile = {}
    for name in names:
        profile[len(name)] = profile.get(len(name), 0) + 1
    print(f"entries: {len(names)}")
    print("length  table  profile")
    for length in sorted(set(profile) | set(LENGTH_PROFILE)):
        print(f"{length:6}  {profile.get(length, 0):5}  {LENGTH_PROFILE.get(length, 0):7}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed files")
    parser.add_argument("--tarballs", metavar="DIR", help="read the packed tarballs from DIR")
    parser.add_argument("--report", action="store_true", help="print what the rule dropped and added")
    args = parser.parse_args()

    packages, _ = src.read_sources()
    snapshot_text = None
    if args.tarballs or not (args.check or args.report):
        lists, births = src.read_packages(args.tarballs)
        snapshot_text = write_snapshot(lists, births, packages)
    if args.check and snapshot_text is not None:
        if not SNAPSHOT.is_file() or SNAPSHOT.read_text(encoding="utf-8") != snapshot_text:
            fail_stale(SNAPSHOT, "does not match the packages")
    # The table comes from the snapshot's text either way, so a check rebuilds it exactly.
    lists, births = read_snapshot(snapshot_text if snapshot_text is not None and not args.check
                                  else SNAPSHOT.read_text(encoding="utf-8"), packages)

    names, report = build_table(lists, births)
    text = render(names)
    if args.report:
        print_report(names, report, births)
    if args.check:
        if not OUTPUT.is_file() or OUTPUT.read_text(encoding="utf-8") != text:
            fail_stale(OUTPUT, "is stale")
        print(f"{OUTPUT.relative_to(src.ROOT)} is current ({len(names)} names)")
        return
    if args.report and snapshot_text is None:
        return
    SNAPSHOT.write_text(snapshot_text, encoding="utf-8")
    OUTPUT.write_text(text, encoding="utf-8")
    print(f"wrote {SNAPSHOT.relative_to(src.ROOT)} and {OUTPUT.relative_to(src.ROOT)} ({len(names)} names)")


if __name__ == "__main__":
    sys.exit(main())
