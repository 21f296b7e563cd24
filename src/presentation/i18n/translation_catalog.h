#pragma once

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace almacenario {

struct InterfaceLanguage {
    QString code;
    QString native_name;  // never translated
};

inline constexpr int LANGUAGE_COUNT = 7;
inline const QString DEFAULT_LANGUAGE = QStringLiteral("es");

// The interface languages in the order of every language menu and selector; Spanish is the source.
inline const std::array<InterfaceLanguage, LANGUAGE_COUNT> LANGUAGE_NAMES = {{
    {QStringLiteral("es"), QStringLiteral("Español")},
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("fr"), QStringLiteral("Français")},
    {QStringLiteral("pt"), QStringLiteral("Português")},
    {QStringLiteral("de"), QStringLiteral("Deutsch")},
    {QStringLiteral("it"), QStringLiteral("Italiano")},
    {QStringLiteral("pl"), QStringLiteral("Polski")},
}};

// The value as text, trimmed, lower case, "_" read as "-" and cut at the first "-"; one of the seven
// codes, otherwise "es" (also for an empty or missing value).
QString normalize_language(const QVariant& value);
// Position of a normalised code in LANGUAGE_NAMES (0 for Spanish and for anything unknown).
int language_index(const QString& code);

// Replaces the placeholders "{}" of `pattern` from left to right with `values`, never looking into an
// inserted value again (so a value holding "{}" or "%1" is shown as it is). Surplus values are dropped;
// no result when `pattern` has more placeholders than there are values.
std::optional<QString> fill_placeholders(const QString& pattern, const QStringList& values);

// Raised when the catalogue cannot be loaded; the message is the Spanish sentence shown at start-up.
class CatalogError : public std::runtime_error {
public:
    explicit CatalogError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The Spanish source texts with their six translations, the reverse index from any known text to its
// source and the matchers of the templates (texts with "{}" placeholders that the program fills).
class TranslationCatalog {
public:
    // The catalogue shipped with the program (Qt resource), loaded and checked on first use.
    // Throws CatalogError when it is missing, malformed or incomplete.
    static const TranslationCatalog& shipped();
    static QString resource_path();

    // Parses {"languages": [...], "entries": [{"es": ..., "en": ..., ...}, ...]}. Every target language
    // must translate every source with the same number of placeholders, otherwise CatalogError
    // "Catálogo incompleto para {code}.".
    static TranslationCatalog from_json(const QByteArray& json);

    struct Resolution {
        int source = -1;     // index into sources()
        QStringList values;  // texts captured by the placeholders, in order
    };

    struct Matcher {
        int literal_length = 0;  // characters of the form without its placeholders
        QString prefix;          // literal text before the first placeholder
        QString suffix;          // literal text after the last placeholder
        QRegularExpression pattern;
        int source = -1;
    };

    int size() const { return static_cast<int>(entries_.size()); }
    const QString& source(int index) const { return entries_[static_cast<std::size_t>(index)].texts[0]; }
    // The text of source `index` in language `language` (index into LANGUAGE_NAMES; 0 is the source).
    const QString& text(int index, int language) const;
    int placeholder_count(int index) const { return entries_[static_cast<std::size_t>(index)].placeholders; }
    const std::vector<Matcher>& matchers() const { return matchers_; }

    // The source of a text exactly as shown in any language, if known.
    std::optional<int> exact_source(const QString& text) const;
    // The exact source, else the first (most specific) template matching the whole text.
    std::optional<Resolution> resolve(const QString& text) const;

    // `text` in `language`; texts built from a template keep their values, each itself translated
    // when it is a known text. A template whose placeholder is a count takes the language's plural
    // form for the value (Spanish too: "1 artículos" becomes "1 artículo"). Unknown texts come back
    // unchanged. Results are remembered per language.
    QString translate(const QString& text, int language) const;

    // The placeholder of source `index` that holds a count, if it has one.
    std::optional<int> count_placeholder(int index) const;
    // The form of source `index` in `language` for `count`: the plural form that the language's ICU
    // plural rules choose, or the entry's own text when the catalogue has no such form.
    const QString& plural_text(int index, int language, double count) const;

private:
    struct Entry {
        std::array<QString, LANGUAGE_COUNT> texts;
        int placeholders = 0;
        int count_placeholder = -1;
        // Per language: ICU plural category ("one", "few", ...) -> form; the text above is the rest.
        std::array<QHash<QString, QString>, LANGUAGE_COUNT> plurals;
    };

    TranslationCatalog() = default;
    void build_reverse_index();
    void build_matchers();
    QString translate_uncached(const QString& text, int language) const;

    std::vector<Entry> entries_;
    QHash<QString, int> reverse_;
    std::vector<Matcher> matchers_;
    mutable std::array<QHash<QString, QString>, LANGUAGE_COUNT> memo_;
};

}  // namespace almacenario
