/*
 * Loads the translation catalogue from JSON and turns a known text of one language into another.
 * from_json checks the entries, then builds two look-ups over them: a hash of exact texts and a
 * list of template matchers, longest literal first. translate asks its memo, then resolve tries
 * the hash before the matchers, and the values captured from a template are translated in turn and
 * put back into the target form. The entries and both look-ups stay fixed after loading, which
 * keeps the stored entry indexes valid; only the memo changes later.
 */
#include "presentation/i18n/translation_catalog.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <memory>

namespace almacenario {
namespace {

const QString PLACEHOLDER = QStringLiteral("{}");
const QString CATALOG_RESOURCE = QStringLiteral(":/translations/catalog.json");

// A text that has been shown in several languages resolves through the first table that holds it,
// scanned in this order after the sources themselves.
constexpr std::array<int, LANGUAGE_COUNT - 1> REVERSE_INDEX_ORDER = {4, 1, 2, 3, 5, 6};  // de en fr pt it pl
// The languages whose forms of a template are recognised in shown texts: es, en, fr, pt, de.
constexpr std::array<int, 5> MATCHED_LANGUAGES = {0, 1, 2, 3, 4};

// "Artikel" is German for several sources; shown alone it is the plural heading.
const QString ARTIKEL = QStringLiteral("Artikel");
const QString ARTIKEL_SOURCE = QStringLiteral("Artículos");

// Distinct texts met by one language pass are few, but texts with changing values (counts, paths)
// could grow the memo without bound over a long session.
constexpr qsizetype MEMO_LIMIT = 20000;

// The ICU plural category of `count` in language `language` ("other" when ICU cannot tell).
QString plural_category(int language, double count) {
    // Built once for all languages on the first call. In Polish, for example, ICU gives "one" for
    // 1, "few" for 3, "many" for 5 and "other" for 2.5.
    static const std::array<std::unique_ptr<icu::PluralRules>, LANGUAGE_COUNT> rules = [] {
        std::array<std::unique_ptr<icu::PluralRules>, LANGUAGE_COUNT> built;
        for (int index = 0; index < LANGUAGE_COUNT; ++index) {
            UErrorCode status = U_ZERO_ERROR;
            const QByteArray code = LANGUAGE_NAMES[static_cast<std::size_t>(index)].code.toLatin1();
            built[static_cast<std::size_t>(index)].reset(
                icu::PluralRules::forLocale(icu::Locale(code.constData()), status));
            if (U_FAILURE(status)) {
                built[static_cast<std::size_t>(index)].reset();
            }
        }
        return built;
    }();
    const icu::PluralRules* rule = rules[static_cast<std::size_t>(language)].get();
    if (rule == nullptr) {
        return QStringLiteral("other");
    }
    const icu::UnicodeString category = rule->select(count);
    // ICU and Qt both hold UTF-16, so the units are copied as they are; `category` is gone after
    // the return, so the result needs its own copy.
    return QString(reinterpret_cast<const QChar*>(category.getBuffer()), category.length());
}

// A count as the program writes it: digits, optionally signed, with a point or comma for decimals.
std::optional<double> parse_count(const QString& value) {
    bool ok = false;
    // A decimal comma becomes a point: "2,5" is read as 2.5, while "1.234,5" turns into "1.234.5",
    // does not parse and gives no count.
    const double number = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

[[noreturn]] void fail_incomplete(const QString& code) {
    throw CatalogError(QStringLiteral("Catálogo incompleto para %1.").arg(code));
}

[[noreturn]] void fail_malformed() {
    throw CatalogError(QStringLiteral("El catálogo de traducciones no es válido."));
}

}  // namespace

CatalogError::CatalogError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

// First looks for the value as it stands, then cleans it up and looks again: " PT_br " becomes
// "pt-br" and then "pt", which is found. Something like "ru" ends at the default.
QString normalize_language(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        // The common case, a code as stored by the program, needs no copies.
        const QString& text = *static_cast<const QString*>(value.constData());
        for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
            if (language.code == text) {
                return language.code;
            }
        }
    }
    QString code = value.isValid() && !value.isNull() ? value.toString() : QString();
    code = code.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    code = code.section(QLatin1Char('-'), 0, 0);
    for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
        if (language.code == code) {
            return language.code;
        }
    }
    return DEFAULT_LANGUAGE;
}

int language_index(const QString& code) {
    for (int index = 0; index < LANGUAGE_COUNT; ++index) {
        if (LANGUAGE_NAMES[static_cast<std::size_t>(index)].code == code) {
            return index;
        }
    }
    return 0;
}

// Walks the pattern once, copying the literal text between placeholders and one value for each.
// With "{} de {}" the values "2" and "5" give "2 de 5", while "2" alone leaves the second
// placeholder without a value and the call without a result.
std::optional<QString> fill_placeholders(const QString& pattern, const QStringList& values) {
    QString result;
    result.reserve(pattern.size() + 16 * values.size());
    qsizetype from = 0;
    qsizetype used = 0;
    for (;;) {
        const qsizetype at = pattern.indexOf(PLACEHOLDER, from);
        if (at < 0) {
            break;
        }
        if (used >= values.size()) {
            return std::nullopt;
        }
        result.append(QStringView(pattern).mid(from, at - from));
        result.append(values[used++]);
        from = at + PLACEHOLDER.size();
    }
    result.append(QStringView(pattern).mid(from));
    return result;
}

QString TranslationCatalog::resource_path() {
    return CATALOG_RESOURCE;
}

const TranslationCatalog& TranslationCatalog::shipped() {
    // A failed load throws out of the initialiser, so every later call tries (and fails) again.
    static const TranslationCatalog catalog = [] {
        QFile file(CATALOG_RESOURCE);
        if (!file.open(QIODevice::ReadOnly)) {
            throw CatalogError(QStringLiteral("No se ha encontrado el catálogo de traducciones."));
        }
        return from_json(file.readAll());
    }();
    return catalog;
}

// Works in two stages: each entry is checked by itself as it is read, then completeness is checked
// language by language once all are in. An entry without a Spanish text is malformed; a missing or
// mismatched translation is reported as incomplete with the language's code.
TranslationCatalog TranslationCatalog::from_json(const QByteArray& json) {
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
        fail_malformed();
    }
    const QJsonObject root = document.object();
    const QJsonValue entries = root.value(QLatin1String("entries"));
    if (!entries.isArray()) {
        fail_malformed();
    }
    QStringList declared;
    for (const QJsonValue& language : root.value(QLatin1String("languages")).toArray()) {
        declared.append(language.toString());
    }

    TranslationCatalog catalog;
    QHash<QString, int> seen;
    for (const QJsonValue& value : entries.toArray()) {
        if (!value.isObject()) {
            fail_malformed();
        }
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.texts[0] = object.value(QLatin1String("es")).toString();
        if (entry.texts[0].isEmpty()) {
            fail_malformed();
        }
        // Skips the rest of a repeated entry unread and keeps the sources unique, so each source
        // has one index in the reverse index.
        if (seen.contains(entry.texts[0])) {
            continue;  // the first entry of a source is the one that counts
        }
        entry.placeholders = static_cast<int>(entry.texts[0].count(PLACEHOLDER));
        for (int language = 1; language < LANGUAGE_COUNT; ++language) {
            entry.texts[static_cast<std::size_t>(language)] =
                object.value(LANGUAGE_NAMES[static_cast<std::size_t>(language)].code).toString();
        }
        const QJsonValue count = object.value(QLatin1String("count"));
        if (!count.isUndefined()) {
            // The zero-based placeholder that holds the number: with two placeholders only 0 and 1
            // are accepted. Anything that is not a whole number reads as -1 and is refused.
            entry.count_placeholder = count.toInt(-1);
            if (entry.count_placeholder < 0 || entry.count_placeholder >= entry.placeholders) {
                fail_malformed();
            }
        }
        const QJsonObject plurals = object.value(QLatin1String("plural")).toObject();
        for (int language = 0; language < LANGUAGE_COUNT; ++language) {
            const QJsonObject forms =
                plurals.value(LANGUAGE_NAMES[static_cast<std::size_t>(language)].code).toObject();
            for (auto form = forms.begin(); form != forms.end(); ++form) {
                const QString text = form.value().toString();
                // A plural form needs a count to choose it and must take as many values as the
                // source, since either form can be filled from the same list.
                if (entry.count_placeholder < 0 || text.count(PLACEHOLDER) != entry.placeholders) {
                    fail_malformed();
                }
                entry.plurals[static_cast<std::size_t>(language)].insert(form.key(), text);
            }
        }
        seen.insert(entry.texts[0], static_cast<int>(catalog.entries_.size()));
        catalog.entries_.push_back(std::move(entry));
    }

    // Every table must hold every source, with the placeholders its source has.
    for (int language = 1; language < LANGUAGE_COUNT; ++language) {
        const QString& code = LANGUAGE_NAMES[static_cast<std::size_t>(language)].code;
        if (!declared.contains(code)) {
            fail_incomplete(code);
        }
        for (const Entry& entry : catalog.entries_) {
            const QString& text = entry.texts[static_cast<std::size_t>(language)];
            if (text.trimmed().isEmpty() || text.count(PLACEHOLDER) != entry.placeholders) {
                fail_incomplete(code);
            }
        }
    }

    // Both look-ups store indexes into entries_, so they are built only once the list is complete
    // and checked.
    catalog.build_reverse_index();
    catalog.build_matchers();
    return catalog;
}

// Sources go in first and, apart from ARTIKEL below, later texts do not replace one already there,
// so a word that is both a Spanish source and a translation of another entry resolves to the
// source. Among translations the first language in REVERSE_INDEX_ORDER wins, then the earlier
// entry.
void TranslationCatalog::build_reverse_index() {
    reverse_.reserve(static_cast<qsizetype>(entries_.size()) * LANGUAGE_COUNT);
    for (int index = 0; index < size(); ++index) {
        reverse_.insert(source(index), index);
    }
    for (const int language : REVERSE_INDEX_ORDER) {
        for (int index = 0; index < size(); ++index) {
            const QString& text = this->text(index, language);
            if (!reverse_.contains(text)) {
                reverse_.insert(text, index);
            }
        }
    }
    // Applied last so that it replaces whatever entry the scan chose. It takes effect only when
    // "Artículos" is itself a source, not merely a translation found under that spelling.
    if (const auto found = reverse_.constFind(ARTIKEL_SOURCE);
        found != reverse_.cend() && source(found.value()) == ARTIKEL_SOURCE) {
        reverse_.insert(ARTIKEL, found.value());
    }
}

// Collects the distinct forms of each template, base and plural, and turns each into a pattern for
// the whole text. "{} artículos" splits into "" and " artículos", which become prefix and suffix,
// with a literal length of 12 - 2 = 10.
void TranslationCatalog::build_matchers() {
    for (int index = 0; index < size(); ++index) {
        if (placeholder_count(index) == 0) {
            continue;
        }
        QStringList forms;
        for (const int language : MATCHED_LANGUAGES) {
            QStringList texts{text(index, language)};
            texts += entries_[static_cast<std::size_t>(index)]
                         .plurals[static_cast<std::size_t>(language)]
                         .values();
            for (const QString& form : texts) {
                if (form.contains(PLACEHOLDER) && !forms.contains(form)) {
                    forms.append(form);
                }
            }
        }
        for (const QString& form : forms) {
            const QStringList pieces = form.split(PLACEHOLDER);
            Matcher matcher;
            matcher.literal_length = static_cast<int>(form.size() - PLACEHOLDER.size() * (pieces.size() - 1));
            if (matcher.literal_length == 0) {
                continue;  // a bare placeholder would claim every text
            }
            QString pattern;
            for (qsizetype piece = 0; piece < pieces.size(); ++piece) {
                if (piece > 0) {
                    // The group takes as little as it can, so with several placeholders an earlier
                    // one stops at the first place where the rest still matches.
                    pattern += QStringLiteral("(.*?)");
                }
                pattern += QRegularExpression::escape(pieces[piece]);
            }
            matcher.prefix = pieces.first();
            matcher.suffix = pieces.last();
            matcher.pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                 QRegularExpression::DotMatchesEverythingOption);
            matcher.source = index;
            matchers_.push_back(std::move(matcher));
        }
    }
    // Both "Total: {}" (7 literal characters) and "{}: {}" (2) match "Total: 5"; sorting puts the
    // first ahead. Ties keep their order of insertion, so the earlier catalogue entry is tried
    // first.
    std::stable_sort(matchers_.begin(), matchers_.end(), [](const Matcher& left, const Matcher& right) {
        return left.literal_length > right.literal_length;
    });
}

const QString& TranslationCatalog::text(int index, int language) const {
    return entries_[static_cast<std::size_t>(index)].texts[static_cast<std::size_t>(language)];
}

std::optional<int> TranslationCatalog::count_placeholder(int index) const {
    const int placeholder = entries_[static_cast<std::size_t>(index)].count_placeholder;
    return placeholder >= 0 ? std::optional<int>(placeholder) : std::nullopt;
}

const QString& TranslationCatalog::plural_text(int index, int language, double count) const {
    const QHash<QString, QString>& forms =
        entries_[static_cast<std::size_t>(index)].plurals[static_cast<std::size_t>(language)];
    if (!forms.isEmpty()) {
        if (const auto found = forms.constFind(plural_category(language, count)); found != forms.cend()) {
            return found.value();
        }
    }
    return text(index, language);
}

std::optional<int> TranslationCatalog::exact_source(const QString& text) const {
    const auto found = reverse_.constFind(text);
    if (found == reverse_.cend()) {
        return std::nullopt;
    }
    return found.value();
}

std::optional<TranslationCatalog::Resolution> TranslationCatalog::resolve(const QString& text) const {
    if (const std::optional<int> exact = exact_source(text)) {
        return Resolution{*exact, {}};
    }
    for (const Matcher& matcher : matchers_) {
        if (text.size() < matcher.literal_length || !text.startsWith(matcher.prefix) ||
            !text.endsWith(matcher.suffix)) {
            continue;
        }
        const QRegularExpressionMatch match = matcher.pattern.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        Resolution resolution{matcher.source, {}};
        for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
            resolution.values.append(match.captured(group));
        }
        return resolution;
    }
    return std::nullopt;
}

// There is no short cut for Spanish: a text shown in another language has to find its way back to
// the source, and plural forms apply there too. Unknown texts are remembered as well, which saves
// trying every matcher again.
QString TranslationCatalog::translate(const QString& text, int language) const {
    if (text.isEmpty() || language < 0 || language >= LANGUAGE_COUNT) {
        return text;
    }
    QHash<QString, QString>& memo = memo_[static_cast<std::size_t>(language)];
    if (const auto found = memo.constFind(text); found != memo.cend()) {
        return found.value();
    }
    // Translating the captured values calls back into this method and can add to or clear the same
    // memo, so nothing found in it is kept across the call.
    QString result = translate_uncached(text, language);
    if (memo.size() >= MEMO_LIMIT) {
        memo.clear();
    }
    memo.insert(text, result);
    return result;
}

QString TranslationCatalog::translate_uncached(const QString& text, int language) const {
    const std::optional<Resolution> resolution = resolve(text);
    if (!resolution) {
        return text;
    }
    // No values means the text was found exactly. A bare template such as "{} artículos" also
    // lands here and keeps its placeholders.
    if (resolution->values.isEmpty()) {
        return this->text(resolution->source, language);
    }
    // Starts from the base form and switches to a plural one only if the count parses; a value
    // such as "muchos" leaves the base form.
    const QString* target = &this->text(resolution->source, language);
    if (const std::optional<int> count = count_placeholder(resolution->source);
        count && *count < resolution->values.size()) {
        if (const std::optional<double> number = parse_count(resolution->values[*count])) {
            target = &plural_text(resolution->source, language, *number);
        }
    }
    // Each value is shorter than the text it came from, so this ends.
    QStringList values;
    values.reserve(resolution->values.size());
    for (const QString& value : resolution->values) {
        values.append(translate(value, language));
    }
    // Every form of an entry was loaded with the same number of placeholders, so the captured
    // values fit; `text` is only the fallback.
    return fill_placeholders(*target, values).value_or(text);
}

}  // namespace almacenario
