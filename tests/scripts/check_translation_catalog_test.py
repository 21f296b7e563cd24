"""What the catalogue checker refuses: another word for the article, plural forms that do not fit."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_translation_catalog as checker  # noqa: E402

BASE = {"es": "{} artículos", "en": "{} items", "fr": "{} articles", "pt": "{} artigos", "de": "{} Artikel",
        "it": "{} articoli", "pl": "{} artykułów"}
FORMS = {"es": {"one": "{} artículo"}, "en": {"one": "{} item"}, "fr": {"one": "{} article"},
         "pt": {"one": "{} artigo"}, "de": {"one": "{} Artikel"}, "it": {"one": "{} articolo"},
         "pl": {"one": "{} artykuł", "few": "{} artykuły", "many": "{} artykułów"}}


def errors_of(entry):
    report = checker.Report()
    checker.check_plurals(entry, entry["es"], "entry", report)
    checker.check_terms([entry], report)
    return report.errors


class CatalogueCheckerTest(unittest.TestCase):
    def test_a_complete_count_template_passes(self):
        self.assertEqual(errors_of(dict(BASE, count=0, plural=FORMS)), [])

    def test_faults_are_reported(self):
        polish_without_few = dict(FORMS, pl={"one": "{} artykuł", "many": "{} artykułów"})
        cases = {
            "forms without a count": dict(BASE, plural=FORMS),
            "count beyond the placeholders": dict(BASE, count=1, plural=FORMS),
            "polish lacks few": dict(BASE, count=0, plural=polish_without_few),
            "unknown category": dict(BASE, count=0, plural=dict(FORMS, en={"one": "{} item", "single": "x {}"})),
            "form lost its placeholder": dict(BASE, count=0, plural=dict(FORMS, de={"one": "ein Artikel"})),
            "material in English": dict(BASE, en="{} materials"),
            "matériel in French": dict(BASE, fr="{} matériels"),
            "Material in German plural form": dict(BASE, count=0, plural=dict(FORMS, de={"one": "{} Material"})),
            "materiał in Polish": dict(BASE, pl="{} materiałów"),
        }
        for name, entry in cases.items():
            with self.subTest(name):
                self.assertNotEqual(errors_of(entry), [])


if __name__ == "__main__":
    unittest.main()
