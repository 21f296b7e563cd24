#!/usr/bin/env python3
"""Consistency check of the translation catalogue.

Usage:
    check_translation_catalog.py [CATALOG] [--quiet]

CATALOG defaults to resources/translations/catalog.json next to this
script's parent folder.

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
ALLOWED_KEYS = {"es", "added", "count", "plural", *LANGUAGES}
# ICU's plural categories; a template whose placeholder is a count carries forms keyed by them.
PLURAL_CATEGORIES = {"zero", "one", "two", "few", "many", "other"}
# Categories each language's ICU rules give for whole counts: every one needs its form.
WHOLE_COUNT_CATEGORIES = {"es": {"one"}, "en": {"one"}, "fr": {"one"}, "pt": {"one"}, "de": {"one"},
                          "it": {"one"}, "pl": {"one", "few", "many"}}
# One word per concept: the article is never called "material" in these languages.
FORBIDDEN_TERMS = {
    "en": re.compile(r"\bmaterials?\b", re.IGNORECASE),
    "fr": re.compile(r"\bmatériels?\b", re.IGNORECASE),
    "de": re.compile(r"\bMaterial", re.IGNORECASE),
    "it": re.compile(r"\bmateriali?\b", re.IGNORECASE),
    "pl": re.compile(r"\bmateria[łl]", re.IGNORECASE),
}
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
        check_plurals(entry, source, where, report)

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


def check_plurals(entry, source, where, report):
    count = entry.get("count")
    plural = entry.get("plural")
    if count is None and plural is None:
        return
    placeholders = source.count(PLACEHOLDER)
    if not isinstance(count, int) or not 0 <= count < placeholders:
        report.error(f"{where}: \"count\" must name one of its {placeholders} placeholders")
    if not isinstance(plural, dict):
        report.error(f"{where}: a count template needs \"plural\" forms")
        return
    for language in ["es", *LANGUAGES]:
        forms = plural.get(language)
        if not isinstance(forms, dict):
            report.error(f"{where}: no plural forms for {language}")
            continue
        unknown = set(forms) - PLURAL_CATEGORIES
        if unknown:
            report.error(f"{where}: {language} has unknown plural categories {sorted(unknown)}")
        missing = WHOLE_COUNT_CATEGORIES[language] - set(forms) - ({"other"} if language != "pl" else set())
        if missing:
            report.error(f"{where}: {language} lacks the plural forms {sorted(missing)}")
        for category, text in forms.items():
            if not isinstance(text, str) or text.count(PLACEHOLDER) != placeholders:
                report.error(f"{where}: {language} {category} form must keep {placeholders} placeholders: {show(text)}")


# Quoted words name columns of the import file ("«Material»"), which are the same in every language.
QUOTED = re.compile(r"«[^»]*»|„[^“”]*[“”]|“[^”]*”|\"[^\"]*\"")


def check_terms(entries, report):
    for index, entry in enumerate(entries):
        if not isinstance(entry, dict):
            continue
        for language, pattern in FORBIDDEN_TERMS.items():
            texts = [entry.get(language)] + list((entry.get("plural") or {}).get(language, {}).values())
            for text in texts:
                if isinstance(text, str) and pattern.search(QUOTED.sub("", text)):
                    report.error(f"entry {index} {show(entry.get('es'))}: {language} calls the article "
                                 f"otherwise than the catalogue does: {show(text)}")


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


def main(argv=None):
    parser = argparse.ArgumentParser(description="Check the translation catalogue.")
    parser.add_argument("catalog", nargs="?", default=default_catalog_path())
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
    check_terms(entries, report)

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
