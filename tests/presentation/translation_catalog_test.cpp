/*
 * Checks the translation catalogue that ships with the program and small catalogues built in
 * memory to be refused. A text may be shown in any supported language: the catalogue first finds
 * its Spanish source, as an exact text or as a template with "{}" values, and then gives the
 * wording for the language asked for. Most lookups share the one shipped catalogue, while the
 * loading tests pass JSON to from_json and compare the error message. The remaining tests cover
 * normalising language codes and filling placeholders.
 */
#include "presentation/i18n/translation_catalog.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace almacenario {
namespace {

// Positions in the catalogue's language order, with the Spanish source at 0. Portuguese takes 3,
// which is why German is 4. A change to that order must be repeated here.
constexpr int ES = 0;
constexpr int EN = 1;
constexpr int FR = 2;
constexpr int DE = 4;

const TranslationCatalog& catalog() {
    return TranslationCatalog::shipped();
}

// Gives the message of a refused catalogue, or an empty string when it loads, so good and bad
// cases fit one table. Any other exception type passes through and fails the test.
QString catalog_error(const QByteArray& json) {
    try {
        TranslationCatalog::from_json(json);
    } catch (const CatalogError& error) {
        return error.message();
    }
    return {};
}

// All seven parameters have the same type, so the compiler cannot notice two languages swapped.
// Keep the order es, en, fr, pt, de, it, pl.
QJsonObject entry(const QString& es, const QString& en, const QString& fr, const QString& pt,
                  const QString& de, const QString& it, const QString& pl) {
    return QJsonObject{{QStringLiteral("es"), es}, {QStringLiteral("en"), en}, {QStringLiteral("fr"), fr},
                       {QStringLiteral("pt"), pt}, {QStringLiteral("de"), de}, {QStringLiteral("it"), it},
                       {QStringLiteral("pl"), pl}};
}

// The default list leaves out Spanish because it is the source and not a translation. A test
// passes its own list to leave a language undeclared.
QByteArray catalog_json(const QJsonArray& entries,
                        const QJsonArray& languages = {QStringLiteral("en"), QStringLiteral("fr"),
                                                       QStringLiteral("pt"), QStringLiteral("de"),
                                                       QStringLiteral("it"), QStringLiteral("pl")}) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("languages"), languages}, {QStringLiteral("entries"), entries}})
        .toJson();
}

TEST(TranslationCatalog, ShippedCatalogueTranslatesEverySourceWithItsPlaceholders) {
    // 560 fixed texts and 59 templates, then the texts added since.
    ASSERT_GE(catalog().size(), 619);
    int templates = 0;
    for (int index = 0; index < catalog().size(); ++index) {
        const QString& source = catalog().source(index);
        const qsizetype placeholders = source.count(QStringLiteral("{}"));
        // Only the first 619 entries are counted, so templates added later do not disturb the
        // expected 59. This holds as long as new texts go at the end.
        templates += placeholders > 0 && index < 619 ? 1 : 0;
        for (int language = 1; language < LANGUAGE_COUNT; ++language) {
            const QString& text = catalog().text(index, language);
            EXPECT_FALSE(text.trimmed().isEmpty()) << source.toStdString() << " " << language;
            EXPECT_EQ(text.count(QStringLiteral("{}")), placeholders) << text.toStdString();
            // In menu and button texts "&" marks the shortcut letter, so a translation must
            // neither lose one nor gain one.
            EXPECT_EQ(text.count(QLatin1Char('&')), source.count(QLatin1Char('&'))) << text.toStdString();
        }
    }
    EXPECT_EQ(templates, 59);

    struct Row {
        QString source;
        // The source has no slot of its own, so language n is found at n - 1: German, 4, is at
        // index 3.
        std::array<QString, LANGUAGE_COUNT - 1> texts;
    };
    // These wordings are written out by hand, because the counts above would not notice a
    // translation that is complete but sits in the wrong column.
    const std::vector<Row> fixed_rows = {
        {QStringLiteral("Agotado"),
         {QStringLiteral("Out of stock"), QStringLiteral("Épuisé"), QStringLiteral("Esgotado"),
          QStringLiteral("Nicht auf Lager"), QStringLiteral("Esaurito"), QStringLiteral("Brak w magazynie")}},
        {QStringLiteral("{} artículos"),
         {QStringLiteral("{} items"), QStringLiteral("{} articles"), QStringLiteral("{} artigos"),
          QStringLiteral("{} Artikel"), QStringLiteral("{} articoli"), QStringLiteral("{} artykułów")}},
        {QStringLiteral("&Archivo"),
         {QStringLiteral("&File"), QStringLiteral("&Fichier"), QStringLiteral("&Ficheiro"),
          QStringLiteral("&Datei"), QStringLiteral("&File"), QStringLiteral("&Plik")}},
        {QStringLiteral("Correcto"),
         {QStringLiteral("OK"), QStringLiteral("Correct"), QStringLiteral("Correto"), QStringLiteral("OK"),
          QStringLiteral("Corretto"), QStringLiteral("OK")}},
    };
    for (const Row& row : fixed_rows) {
        const std::optional<int> index = catalog().exact_source(row.source);
        // Ends the test when the source is unknown, since the optional is dereferenced from the
        // next line on.
        ASSERT_TRUE(index.has_value()) << row.source.toStdString();
        ASSERT_EQ(catalog().source(*index), row.source);
        for (int language = 1; language < LANGUAGE_COUNT; ++language) {
            EXPECT_EQ(catalog().text(*index, language), row.texts[static_cast<std::size_t>(language - 1)]);
        }
    }
}

TEST(TranslationCatalog, BrokenCataloguesAreRefusedWithTheLanguageAtFault) {
    const QJsonObject complete =
        entry(QStringLiteral("Guardar"), QStringLiteral("Save"), QStringLiteral("Enregistrer"),
              QStringLiteral("Guardar"), QStringLiteral("Speichern"), QStringLiteral("Salva"),
              QStringLiteral("Zapisz"));
    QJsonObject without_french = complete;
    // This entry is loaded together with the complete one, so it gets a different source text and
    // the missing French is what remains at fault.
    without_french[QStringLiteral("es")] = QStringLiteral("Guardar y nuevo");
    without_french.remove(QStringLiteral("fr"));
    QJsonObject empty_portuguese = complete;
    // Spaces alone count as missing, the same as an absent key.
    empty_portuguese[QStringLiteral("pt")] = QStringLiteral("  ");
    // The German text keeps one of the two placeholders, so a value would be lost. It is reported
    // like a missing translation, with the language named.
    const QJsonObject german_placeholder_lost =
        entry(QStringLiteral("Fila {}: {}"), QStringLiteral("Row {}: {}"), QStringLiteral("Ligne {} : {}"),
              QStringLiteral("Linha {}: {}"), QStringLiteral("Zeile {}"), QStringLiteral("Riga {}: {}"),
              QStringLiteral("Wiersz {}: {}"));
    QJsonObject polish_missing = complete;
    polish_missing.remove(QStringLiteral("pl"));
    const QJsonObject count_template =
        entry(QStringLiteral("{} artículos"), QStringLiteral("{} items"), QStringLiteral("{} articles"),
              QStringLiteral("{} artigos"), QStringLiteral("{} Artikel"), QStringLiteral("{} articoli"),
              QStringLiteral("{} artykułów"));
    QJsonObject plural_without_placeholder = count_template;
    // "count" is the zero-based index of the placeholder that holds the number, so 0 is valid for
    // this one-placeholder template. What must be refused is the Polish plural form, which has no
    // "{}" to put the number in.
    plural_without_placeholder[QStringLiteral("count")] = 0;
    plural_without_placeholder[QStringLiteral("plural")] =
        QJsonObject{{QStringLiteral("pl"), QJsonObject{{QStringLiteral("one"), QStringLiteral("artykuł")}}}};
    QJsonObject count_out_of_range = count_template;
    // The template's single placeholder has index 0, so 1 points past the end.
    count_out_of_range[QStringLiteral("count")] = 1;
    // Plural forms need a number to choose by, and this entry neither names a count nor has a
    // placeholder.
    QJsonObject plural_without_count = complete;
    plural_without_count[QStringLiteral("plural")] =
        QJsonObject{{QStringLiteral("pl"), QJsonObject{{QStringLiteral("one"), QStringLiteral("Zapisz")}}}};

    struct Case {
        const char* name;
        QByteArray json;
        QString message;
    };
    // The first row is the control: a complete catalogue loads, so the refusals below come from
    // what each row changes. Gaps in a translation name the language, while structural faults
    // share one general message.
    const std::vector<Case> cases = {
        {"complete", catalog_json({complete}), QString()},
        {"french missing", catalog_json({complete, without_french}),
         QStringLiteral("Catálogo incompleto para fr.")},
        {"portuguese blank", catalog_json({empty_portuguese}),
         QStringLiteral("Catálogo incompleto para pt.")},
        {"german placeholder", catalog_json({complete, german_placeholder_lost}),
         QStringLiteral("Catálogo incompleto para de.")},
        {"polish missing", catalog_json({polish_missing}), QStringLiteral("Catálogo incompleto para pl.")},
        {"italian not declared",
         catalog_json({complete}, {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("pt"),
                                   QStringLiteral("de"), QStringLiteral("pl")}),
         QStringLiteral("Catálogo incompleto para it.")},
        {"plural form without its placeholder", catalog_json({plural_without_placeholder}),
         QStringLiteral("El catálogo de traducciones no es válido.")},
        {"count names no placeholder", catalog_json({count_out_of_range}),
         QStringLiteral("El catálogo de traducciones no es válido.")},
        {"plural forms without a count", catalog_json({plural_without_count}),
         QStringLiteral("El catálogo de traducciones no es válido.")},
        {"not json", QByteArray("{\"entries\": ["),
         QStringLiteral("El catálogo de traducciones no es válido.")},
        {"no entries", QByteArray("{\"languages\": []}"),
         QStringLiteral("El catálogo de traducciones no es válido.")},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(catalog_error(each.json), each.message) << each.name;
    }
}

TEST(TranslationCatalog, LanguageCodesAreNormalised) {
    // Codes are trimmed, lowered and cut at the first "_" or "-", so "EN_us" becomes "en".
    // Whatever is left without a known language falls back to Spanish, including "-en", where
    // nothing stands before the separator.
    const std::vector<std::pair<QVariant, QString>> cases = {
        {QStringLiteral("EN_us"), QStringLiteral("en")},
        {QStringLiteral("pt-BR"), QStringLiteral("pt")},
        {QStringLiteral(" DE "), QStringLiteral("de")},
        {QStringLiteral("pl"), QStringLiteral("pl")},
        {QString(), QStringLiteral("es")},
        {QVariant(), QStringLiteral("es")},
        {QStringLiteral("xx"), QStringLiteral("es")},
        {QStringLiteral("-en"), QStringLiteral("es")},
    };
    for (const auto& [value, code] : cases) {
        EXPECT_EQ(normalize_language(value), code) << value.toString().toStdString();
    }
    // Checked with an assertion because the next lines read index 3.
    ASSERT_EQ(LANGUAGE_NAMES.size(), 7u);
    EXPECT_EQ(LANGUAGE_NAMES[3].code, QStringLiteral("pt"));
    EXPECT_EQ(LANGUAGE_NAMES[3].native_name, QStringLiteral("Português"));
    for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
        EXPECT_FALSE(catalog().exact_source(language.native_name)) << "language names are never translated";
    }
}

TEST(TranslationCatalog, TextsAreTranslatedFromWhicheverLanguageTheyAreShownIn) {
    struct Case {
        QString text;
        // The language wanted. The language the text is in is not given, so the catalogue has to
        // work it out.
        int language;
        QString expected;
    };
    // Going between two translations passes through the source: "5 Artikel" matches the German "{}
    // Artikel", which leads to "{} artículos" and then to "5 items" with the same value. A text
    // that matches nothing, such as an article name, comes back unchanged.
    const std::vector<Case> cases = {
        {QStringLiteral("Agotado"), DE, QStringLiteral("Nicht auf Lager")},
        {QStringLiteral("5 artículos"), DE, QStringLiteral("5 Artikel")},
        {QStringLiteral("5 Artikel"), EN, QStringLiteral("5 items")},
        {QStringLiteral("5 Artikel"), ES, QStringLiteral("5 artículos")},
        {QStringLiteral("Nicht auf Lager"), FR, QStringLiteral("Épuisé")},
        // A translation shared by two sources belongs to the first one met.
        {QStringLiteral("OK"), ES, QStringLiteral("Aceptar")},
        {QStringLiteral("Artikel"), ES, QStringLiteral("Artículos")},
        {QStringLiteral("&Archivo"), DE, QStringLiteral("&Datei")},
        {QStringLiteral("Tornillo M6 inox"), DE, QStringLiteral("Tornillo M6 inox")},
        {QString(), DE, QString()},
        // Only the catalogued part of a composed message changes.
        {QStringLiteral("No se ha podido exportar el almacenario.\n\nDisco lleno: /tmp/x"), EN,
         QStringLiteral("The inventory could not be exported.\n\nDisco lleno: /tmp/x")},
        // A catalogued part is translated before the message is composed.
        {QStringLiteral("No se ha podido exportar el almacenario.\n\nLa ubicación indicada no existe."), DE,
         QStringLiteral(
             "Das Lager konnte nicht exportiert werden.\n\nDer angegebene Lagerort existiert nicht.")},
        {QStringLiteral(
             "Se ha producido un error inesperado.\n\nNo se ha podido exportar el almacenario.\n\nx"),
         EN, QStringLiteral("An unexpected error occurred.\n\nThe inventory could not be exported.\n\nx")},
        // Values are filled as they are: no placeholder inside a value is filled again.
        {QStringLiteral("Base de datos: C:\\%1\\{}\\%2.db"), DE,
         QStringLiteral("Datenbank: C:\\%1\\{}\\%2.db")},
        {QStringLiteral("Copia de seguridad creada correctamente:\n\n/copias/a\nb.db"), FR,
         QStringLiteral("Sauvegarde créée avec succès :\n\n/copias/a\nb.db")},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(catalog().translate(each.text, each.language), each.expected) << each.text.toStdString();
        // A second lookup (remembered) gives the same.
        EXPECT_EQ(catalog().translate(each.text, each.language), each.expected) << each.text.toStdString();
    }
}

TEST(TranslationCatalog, TemplatesMatchTheWholeTextMostSpecificFirstAndLazily) {
    // The first placeholder takes as little as it can and the last one takes the rest up to the
    // closing tag, so "A · B · C" splits into "A" and "B · C".
    const auto resolved = catalog().resolve(QStringLiteral("<b>A · B · C</b>"));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(catalog().source(resolved->source), QStringLiteral("<b>{} · {}</b>"));
    EXPECT_EQ(resolved->values, (QStringList{QStringLiteral("A"), QStringLiteral("B · C")}));

    const QString deletion = QStringLiteral(
        "¿Eliminar la categoría «Tornillería»?\n\nSe borrará definitivamente de la base de datos junto con "
        "sus "
        "subcategorías. Los artículos NO se borrarán: quedarán sin categoría hasta que los reasignes.");
    const auto specific = catalog().resolve(deletion);
    ASSERT_TRUE(specific);
    // Only the category name is a value. A broader template would have captured part of the fixed
    // explanation as well and left it untranslated.
    EXPECT_EQ(specific->values, QStringList{QStringLiteral("Tornillería")});
    const QString english = catalog().translate(deletion, EN);
    EXPECT_TRUE(english.startsWith(QStringLiteral("Delete the category “Tornillería”?\n\n")))
        << english.toStdString();

    // The template must cover the whole text.
    EXPECT_FALSE(catalog().resolve(QStringLiteral("5 artículos.")));
    EXPECT_FALSE(catalog().resolve(QStringLiteral("Fila 3")));

    // Candidates are tried in this order, so longer fixed text must come first or a general
    // template would win over a specific one. Equal lengths are allowed, hence the comparison with
    // the previous entry by "at least".
    for (std::size_t index = 1; index < catalog().matchers().size(); ++index) {
        EXPECT_GE(catalog().matchers()[index - 1].literal_length, catalog().matchers()[index].literal_length);
    }
}

TEST(TranslationCatalog, PlaceholdersAreFilledLeftToRightByHand) {
    // Filling continues after the inserted value. Starting again from the left would put the
    // second value into the "{}" just inserted and give "%1 · {}".
    EXPECT_EQ(fill_placeholders(QStringLiteral("{} · {}"), {QStringLiteral("{}"), QStringLiteral("%1")}),
              QStringLiteral("{} · %1"));
    // Surplus values are ignored.
    EXPECT_EQ(fill_placeholders(QStringLiteral("Fila {}"), {QStringLiteral("3"), QStringLiteral("sobra")}),
              QStringLiteral("Fila 3"));
    // With too few values there is no result at all, so a half-filled text cannot reach the
    // screen.
    EXPECT_EQ(fill_placeholders(QStringLiteral("{}/{}"), {QStringLiteral("3")}), std::nullopt);
    EXPECT_EQ(fill_placeholders(QStringLiteral("Sin valores"), {}), QStringLiteral("Sin valores"));
}

}  // namespace
}  // namespace almacenario
