#!/usr/bin/env python3
"""Consistency check of the translation catalogue.

Usage:
    check_translation_catalog.py [CATALOG] [--spec SPEC.md] [--quiet]

CATALOG defaults to resources/translations/catalog.json next to this
script's parent folder.  With --spec, the Spanish source lists (the fixed
texts and the templates, in catalogue order) and the fixed translation rows
are read from the specification document and compared byte for byte with
the first entries of the catalogue.

Errors make the script exit with status 1; warnings (for instance a
translation that is identical to its Spanish source) are only reported.
"""

import argparse
import json
import os
import re
import sys

LANGUAGES = ["en", "fr", "pt", "de", "it", "pl"]
FIXED_COUNT = 560
TEMPLATE_COUNT = 59
CATALOG_COUNT = FIXED_COUNT + TEMPLATE_COUNT
ALLOWED_KEYS = {"es", "added", *LANGUAGES}
MAX_MISMATCHES_SHOWN = 10

PLACEHOLDER = "{}"
HTML_TAG = re.compile(r"</?[A-Za-z][^<>]*>")
TRAILING_MARKS = ("…", "...", ":", "?", ".", "·", "*")


def default_catalog_path():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(os.path.dirname(here), "resources", "translations", "catalog.json")


class Report:
    def __init__(self):
        self.errors = []
        self.warnings = []

    def error(self, message):
        self.errors.append(message)

    def warn(self, message):
        self.warnings.append(message)


def show(text):
    """A one-line, unambiguous rendering of a text for messages."""
    return json.dumps(text, ensure_ascii=False)


# --------------------------------------------------------------------------
# Reading the specification


def _quoted_texts(fragment):
    return [t.replace("\\n", "\n") for t in re.findall(r'"([^"]*)"', fragment)]


def read_spec_sources(spec_path):
    """Returns (fixed texts, templates, fixed rows) from the specification."""
    with open(spec_path, encoding="utf-8") as handle:
        spec = handle.read()
    match = re.search(r"^# Part 5\.1:.*?(?=^# Part |\Z)", spec, re.S | re.M)
    if not match:
        raise ValueError("the translation catalogue section was not found")
    lines = match.group(0).split("\n")

    template_line = next((l for l in lines if "The template sources are:" in l), None)
    fixed_line = next((l for l in lines if re.match(r"- The \d+ fixed source texts", l)), None)
    if template_line is None or fixed_line is None:
        raise ValueError("the source lists were not found")

    template_part = template_line.split("The template sources are:", 1)[1]
    template_part = re.split(r'\s\("\\n" stands for', template_part)[0]
    fixed_part = fixed_line.split("):", 1)[1]
    templates = _quoted_texts(template_part)
    fixed = _quoted_texts(fixed_part)

    rows = []
    for line in lines:
        if not line.startswith('| "'):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 1 + len(LANGUAGES) or not all(c.startswith('"') and c.endswith('"') for c in cells):
            continue
        values = [c[1:-1].replace("\\n", "\n") for c in cells]
        rows.append(dict(zip(["es", *LANGUAGES], values)))
    return fixed, templates, rows


# --------------------------------------------------------------------------
# Checks


def check_shape(data, report):
    if not isinstance(data, dict):
        report.error("the top level is not an object")
        return []
    if data.get("languages") != LANGUAGES:
        report.error(f"\"languages\" must be {LANGUAGES}, found {data.get('languages')!r}")
    entries = data.get("entries")
    if not isinstance(entries, list):
        report.error("\"entries\" is missing or not a list")
        return []
    return entries


def check_entries(entries, report):
    sources = {}
    first_added = None
    misplaced = []
    for index, entry in enumerate(entries):
        where = f"entry {index}"
        if not isinstance(entry, dict):
            report.error(f"{where}: not an object")
            continue
        unknown = set(entry) - ALLOWED_KEYS
        if unknown:
            report.error(f"{where}: unknown keys {sorted(unknown)}")
        source = entry.get("es")
        if not isinstance(source, str) or not source:
            report.error(f"{where}: missing or empty Spanish source")
            continue
        where = f"entry {index} {show(source)}"

        added = entry.get("added", False)
        if "added" in entry and added is not True:
            report.error(f"{where}: \"added\" must be true when present")
        if added is True and first_added is None:
            first_added = index
        if added is not True and first_added is not None:
            misplaced.append(index)

        if source in sources:
            report.error(f"{where}: duplicate source (first at entry {sources[source]})")
        else:
            sources[source] = index

        check_translations(entry, source, where, report)

    if misplaced:
        shown = ", ".join(str(i) for i in misplaced[:10]) + (", ..." if len(misplaced) > 10 else "")
        report.error(f"{len(misplaced)} catalogue entries without \"added\" come after the first added "
                     f"entry ({first_added}): {shown}")
    catalog_part = entries if first_added is None else entries[:first_added]
    if len(catalog_part) != CATALOG_COUNT:
        report.error(f"{len(catalog_part)} entries before the first added entry, expected {CATALOG_COUNT}")
    fixed_part = catalog_part[:FIXED_COUNT]
    template_part = catalog_part[FIXED_COUNT:CATALOG_COUNT]
    with_placeholder = [e for e in fixed_part if isinstance(e, dict) and PLACEHOLDER in str(e.get("es", ""))]
    without_placeholder = [e for e in template_part if isinstance(e, dict) and PLACEHOLDER not in str(e.get("es", ""))]
    for entry in with_placeholder:
        report.error(f"fixed text with a placeholder among the first {FIXED_COUNT}: {show(entry['es'])}")
    for entry in without_placeholder:
        report.error(f"template without a placeholder among entries {FIXED_COUNT}-{CATALOG_COUNT - 1}: {show(entry['es'])}")
    total_fixed = sum(1 for e in catalog_part if isinstance(e, dict) and PLACEHOLDER not in str(e.get("es", "")))
    total_templates = len(catalog_part) - total_fixed
    if (total_fixed, total_templates) != (FIXED_COUNT, TEMPLATE_COUNT):
        report.error(f"catalogue part holds {total_fixed} fixed texts and {total_templates} templates, "
                     f"expected {FIXED_COUNT} and {TEMPLATE_COUNT}")
    return sources, first_added


def check_translations(entry, source, where, report):
    source_tags = HTML_TAG.findall(source)
    for language in LANGUAGES:
        text = entry.get(language)
        if not isinstance(text, str) or not text.strip():
            report.error(f"{where}: missing or empty {language} translation")
            continue
        if text.count(PLACEHOLDER) != source.count(PLACEHOLDER):
            report.error(f"{where}: {language} has {text.count(PLACEHOLDER)} placeholders, "
                         f"source has {source.count(PLACEHOLDER)}: {show(text)}")
        stray = text.replace(PLACEHOLDER, "")
        if "{" in stray or "}" in stray:
            report.error(f"{where}: {language} holds a brace that is not a {{}} placeholder: {show(text)}")
        if text.count("&") != source.count("&"):
            report.error(f"{where}: {language} has {text.count('&')} '&', source has {source.count('&')}: {show(text)}")
        if HTML_TAG.findall(text) != source_tags:
            report.error(f"{where}: {language} does not keep the HTML tags {source_tags}: {show(text)}")
        if text.count("\n") != source.count("\n"):
            report.error(f"{where}: {language} has {text.count(chr(10))} line breaks, "
                         f"source has {source.count(chr(10))}: {show(text)}")
        if text != text.strip() and source == source.strip():
            report.error(f"{where}: {language} has leading or trailing white space: {show(text)}")
        for mark in TRAILING_MARKS:
            if source.endswith(mark) and not text.rstrip().endswith(mark) and not (mark == "." and text.endswith("…")):
                # "?" may become " ?" in French; that still ends with "?".
                report.warn(f"{where}: {language} does not end with {show(mark)} like the source: {show(text)}")
                break
        if text == source:
            report.warn(f"{where}: {language} is identical to the Spanish source")


def check_cross_sources(entries, sources, report):
    """A translation that equals another entry's Spanish source resolves to that
    other entry when a text is translated from another language."""
    for index, entry in enumerate(entries):
        if not isinstance(entry, dict) or not isinstance(entry.get("es"), str):
            continue
        for language in LANGUAGES:
            text = entry.get(language)
            other = sources.get(text)
            if other is not None and other != index:
                report.warn(f"entry {index} {show(entry['es'])}: {language} {show(text)} "
                            f"is the Spanish source of entry {other}")


def check_against_spec(entries, spec_path, report):
    try:
        fixed, templates, rows = read_spec_sources(spec_path)
    except (OSError, ValueError) as problem:
        report.error(f"cannot read the source lists from {spec_path}: {problem}")
        return
    if len(fixed) != FIXED_COUNT or len(templates) != TEMPLATE_COUNT:
        report.error(f"the specification lists {len(fixed)} fixed texts and {len(templates)} templates, "
                     f"expected {FIXED_COUNT} and {TEMPLATE_COUNT}")
    expected = fixed + templates
    actual_sources = [e.get("es") if isinstance(e, dict) else None for e in entries]
    mismatches = []
    for index, source in enumerate(expected):
        actual = actual_sources[index] if index < len(actual_sources) else None
        if actual != source:
            mismatches.append(index)
    for index in mismatches[:MAX_MISMATCHES_SHOWN]:
        actual = actual_sources[index] if index < len(actual_sources) else None
        report.error(f"entry {index}: source differs from the specification\n"
                     f"    catalogue:     {show(actual)}\n"
                     f"    specification: {show(expected[index])}")
    if len(mismatches) > MAX_MISMATCHES_SHOWN:
        report.error(f"... and {len(mismatches) - MAX_MISMATCHES_SHOWN} more source mismatches")
    if mismatches:
        first = mismatches[0]
        if actual_sources[first + 1:first + 4] == expected[first:first + 3]:
            report.error(f"the catalogue has an extra entry at index {first}; the following entries are shifted")
        elif actual_sources[first:first + 3] == expected[first + 1:first + 4]:
            report.error(f"the catalogue lacks the entry {show(expected[first])} at index {first}; "
                         f"the following entries are shifted")
    by_source = {e.get("es"): e for e in entries if isinstance(e, dict)}
    for row in rows:
        entry = by_source.get(row["es"])
        if entry is None:
            report.error(f"fixed row {show(row['es'])} is missing from the catalogue")
            continue
        for language in LANGUAGES:
            if entry.get(language) != row[language]:
                report.error(f"fixed row {show(row['es'])}: {language} must be {show(row[language])}, "
                             f"found {show(entry.get(language))}")
    print(f"specification: {len(fixed)} fixed texts, {len(templates)} templates, "
          f"{len(rows)} fixed rows; {len(mismatches)} source mismatches")


def main(argv=None):
    parser = argparse.ArgumentParser(description="Check the translation catalogue.")
    parser.add_argument("catalog", nargs="?", default=default_catalog_path())
    parser.add_argument("--spec", help="specification document to compare the sources with")
    parser.add_argument("--quiet", action="store_true", help="print only the counts of warnings")
    args = parser.parse_args(argv)

    report = Report()
    try:
        with open(args.catalog, "rb") as handle:
            raw = handle.read()
    except OSError as problem:
        print(f"ERROR: cannot read {args.catalog}: {problem}")
        return 1
    if b"\r" in raw:
        report.error("the file contains carriage returns (line endings must be LF)")
    if raw.startswith(b"\xef\xbb\xbf"):
        report.error("the file starts with a byte-order mark")
    try:
        data = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError) as problem:
        print(f"ERROR: {args.catalog} is not UTF-8 JSON: {problem}")
        return 1

    entries = check_shape(data, report)
    sources, first_added = check_entries(entries, report)
    check_cross_sources(entries, sources, report)
    if args.spec:
        check_against_spec(entries, args.spec, report)

    catalog_part = entries if first_added is None else entries[:first_added]
    added_part = [] if first_added is None else entries[first_added:]
    def is_template(entry):
        return isinstance(entry, dict) and PLACEHOLDER in str(entry.get("es", ""))
    fixed_count = sum(1 for e in catalog_part if not is_template(e))
    template_count = sum(1 for e in catalog_part if is_template(e))
    added_templates = sum(1 for e in added_part if is_template(e))

    if not args.quiet:
        for message in report.warnings:
            print(f"warning: {message}")
    for message in report.errors:
        print(f"ERROR: {message}")
    print(f"catalogue: {len(entries)} entries: {fixed_count} fixed texts, {template_count} templates, "
          f"{len(added_part)} added ({len(added_part) - added_templates} fixed, {added_templates} templates); "
          f"{len(entries) * len(LANGUAGES)} translations")
    print(f"{len(report.errors)} errors, {len(report.warnings)} warnings")
    return 1 if report.errors else 0


if __name__ == "__main__":
    sys.exit(main())
