#pragma once

#include "app/settings.h"
#include "presentation/i18n/translation_catalog.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QAction;
class QAbstractItemModel;
class QCoreApplication;
class QTimer;
class QWidget;

namespace almacenario {

class LanguageSwitch;

// Application property holding the language in force, and the user setting that keeps the choice.
inline constexpr const char* LANGUAGE_PROPERTY = "almacenarioLanguage";
// A widget whose text is the user's own data (a name) carries this property set to true: its text is
// never translated, even when it happens to equal a catalogued text.
inline constexpr const char* USER_DATA_PROPERTY = "almacenarioUserData";

// Set on a combo box whose entries after the first N are user data (codes and names of articles):
// the manager translates only those N, and a list of 100,000 articles costs it nothing.
inline constexpr const char* TRANSLATED_ENTRIES_PROPERTY = "almacenarioTranslatedEntries";

// The normalised ui/language of the settings store, default "es".
QString saved_language();
// The application's language property when it is set and not empty, else saved_language().
QString current_language();

// `text` in the current language, or in `language`. Unknown texts come back unchanged; texts built
// from a template keep their values. GUI thread only.
QString translate_text(const QString& text);
QString translate_text(const QString& text, const QString& language);
// `pattern` (a Spanish template whose placeholder is a count) filled with `count`, in Spanish with
// the plural form the count takes: "{} artículos" with 1 gives "1 artículo".
QString count_text(const QString& pattern, qint64 count);

// Rewrites the texts of every widget in place in the chosen language: on Polish and Show of a widget
// (that widget at once, then everything), after mouse and key releases and window activation
// (everything, once per turn of the event loop), and every dynamic_refresh_ms while the language is
// not Spanish. It remembers per object and text slot what it wrote, so a text the program sets later
// is taken as a new Spanish source while its own translations are translated from their source.
class TranslationManager : public QObject {
    Q_OBJECT

public:
    static constexpr int dynamic_refresh_ms = 450;

    // Uses the shipped catalogue (throws CatalogError when it is broken). Does not install itself:
    // install_translation_manager does that.
    explicit TranslationManager(QCoreApplication& application);
    ~TranslationManager() override;

    // Applies the normalised code to every window at once, records it in the application property and,
    // with `persist`, in ui/language (flushed at once). Returns the code applied.
    QString set_language(const QString& language, bool persist);
    const QString& language() const { return language_; }

    // The root, its descendant widgets, then its descendant actions.
    void translate_widget(QWidget* root);
    // A widget pass over every top-level window.
    void translate_all();

    bool refresh_timer_active() const;
    bool full_pass_pending() const { return pass_pending_; }
    // Full passes run so far (for tests and measurements).
    int full_pass_count() const { return full_passes_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SlotState {
        QString source;
        QString written;
        int language = -1;
    };
    using ObjectState = QHash<quint32, SlotState>;

    friend TranslationManager* install_translation_manager(QCoreApplication& application);

    void translate_one_widget(QWidget* widget);
    void translate_action(QAction* action);
    void translate_model_headers(QAbstractItemModel* model);
    // The text to write into `slot` of `object`, which shows `current` now; none when it is right.
    std::optional<QString> translate_slot(QObject* object, quint32 slot, const QString& current);
    ObjectState& state_of(QObject* object);
    void schedule_full_pass();

    const TranslationCatalog& catalog_;
    QString language_ = DEFAULT_LANGUAGE;
    int language_index_ = 0;
    QTimer* refresh_timer_ = nullptr;
    bool pass_pending_ = false;
    int pass_depth_ = 0;
    int full_passes_ = 0;
    QHash<const QObject*, ObjectState> states_;
    std::unique_ptr<LanguageSwitch> switch_;  // set once installed
};

// Creates the application's manager once (a second call returns the one there is), installs it as the
// application's event filter, makes it the language switch of the shell and applies saved_language()
// without writing it back. Throws CatalogError when the catalogue is broken.
TranslationManager* install_translation_manager(QCoreApplication& application);
// The manager installed on the running application, or none.
TranslationManager* current_translation_manager();

}  // namespace almacenario
