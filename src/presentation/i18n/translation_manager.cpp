/*
 * Keeps the texts of live widgets, actions and model headers in the interface language by
 * rewriting them in place. install_translation_manager attaches one manager to the application,
 * hooks up its event filter and registers its switch; from then on events, a timer and language
 * changes set off passes. translate_all takes each parentless window to translate_widget, which
 * visits its widgets and actions and sends each text through translate_slot. There states_
 * remembers the source and the last written text of each slot, so a change of language starts from
 * the source again. The free functions translate single strings without a manager.
 */
#include "presentation/i18n/translation_manager.h"

#include "presentation/i18n/language_switch.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace almacenario {
namespace {

// A text slot of an object: its kind in the top byte, the item index (if any) below.
enum SlotKind : quint32 {
    WINDOW_TITLE = 1,
    TOOL_TIP,
    TEXT,
    TITLE,
    PLACEHOLDER_TEXT,
    STATUS_TIP,
    COMBO_ITEM,
    TAB,
    LIST_ITEM,
    TABLE_HEADER_H,
    TABLE_HEADER_V,
    TREE_HEADER,
    MODEL_HEADER,
};
constexpr quint32 SLOT_INDEX_LIMIT = 1u << 24;

// Packs kind and index into one number: entry 5 of a combo box is 7 << 24 | 5, or 0x07000005. An
// index of 2^24 or more would spill into the kind, so the loops over items cap their counts at
// SLOT_INDEX_LIMIT.
constexpr quint32 slot_key(SlotKind kind, int index = 0) {
    return (static_cast<quint32>(kind) << 24) | static_cast<quint32>(index);
}

// What QAction::toolTip() reports when no tool tip was set: the text without "..." and mnemonics.
QString implicit_action_tool_tip(QString text) {
    text.remove(QStringLiteral("..."));
    for (qsizetype index = 0; index < text.size(); ++index) {
        // Removing a character moves the next one into its place and the loop steps past it, so
        // "&&" loses one "&" and keeps the other: "&Abrir..." gives "Abrir" and "A && B" gives "A
        // & B".
        if (text.at(index) == QLatin1Char('&')) {
            text.remove(index, 1);
        }
    }
    return text.trimmed();
}

class ManagerLanguageSwitch final : public LanguageSwitch {
public:
    explicit ManagerLanguageSwitch(TranslationManager& manager) : manager_(manager) {}
    QString set_language(const QString& code, bool persist) override {
        return manager_.set_language(code, persist);
    }

private:
    TranslationManager& manager_;
};

}  // namespace

QString saved_language() {
    return normalize_language(read_setting(Setting::UiLanguage));
}

QString current_language() {
    // The application property wins, since it also holds a choice that was not saved; the stored
    // setting answers only while the property is unset or blank.
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        const QVariant value = application->property(LANGUAGE_PROPERTY);
        if (value.isValid() && !value.toString().trimmed().isEmpty()) {
            return normalize_language(value);
        }
    }
    return saved_language();
}

QString translate_text(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    return translate_text(text, current_language());
}

QString translate_text(const QString& text, const QString& language) {
    if (text.isEmpty()) {
        return text;
    }
    try {
        return TranslationCatalog::shipped().translate(text, language_index(normalize_language(language)));
    } catch (const CatalogError&) {
        // Start-up refuses a broken catalogue; without one the Spanish text is all there is.
        return text;
    }
}

// Fills the Spanish pattern and translates the result into Spanish itself, which is what picks the
// form for the number. A pattern with two or more placeholders cannot be filled with one value and
// goes on unfilled.
QString count_text(const QString& pattern, qint64 count) {
    const QString text = fill_placeholders(pattern, {QString::number(count)}).value_or(pattern);
    return translate_text(text, DEFAULT_LANGUAGE);
}

// The application becomes the parent, which is where the look-ups further down search for a
// manager. The timer starts out stopped; set_language decides whether it runs. A CatalogError from
// loading the catalogue leaves the constructor.
TranslationManager::TranslationManager(QCoreApplication& application)
    : QObject(&application), catalog_(TranslationCatalog::shipped()) {
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setInterval(dynamic_refresh_ms);
    connect(refresh_timer_, &QTimer::timeout, this, &TranslationManager::translate_all);
}

TranslationManager::~TranslationManager() {
    // Only its own switch is taken out, so one registered in its place stays.
    if (switch_ && registered_language_switch() == switch_.get()) {
        register_language_switch(nullptr);
    }
}

// The index and the application property are updated before translate_all: translate_slot reads
// the index, and code that runs while texts are written may ask current_language.
QString TranslationManager::set_language(const QString& language, bool persist) {
    language_ = normalize_language(language);
    language_index_ = language_index(language_);
    if (QObject* application = parent()) {
        application->setProperty(LANGUAGE_PROPERTY, language_);
    }
    if (persist) {
        const std::unique_ptr<QSettings> settings = open_settings();
        write_setting(*settings, Setting::UiLanguage, language_);
        settings->sync();
    }
    // In Spanish the periodic pass stops, while passes set off by events go on. The final
    // translate_all is still needed there, to bring texts already shown in another language back
    // to Spanish.
    if (language_index_ == 0) {
        refresh_timer_->stop();
    } else if (!refresh_timer_->isActive()) {
        refresh_timer_->start();
    }
    translate_all();
    return language_;
}

bool TranslationManager::refresh_timer_active() const {
    return refresh_timer_->isActive();
}

void TranslationManager::translate_all() {
    ++full_passes_;
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window with a parent is met again as a descendant of its parent's window.
        if (window->parentWidget() == nullptr) {
            windows.append(window);
        }
    }
    for (const QPointer<QWidget>& window : windows) {
        if (window) {
            translate_widget(window);
        }
    }
}

void TranslationManager::translate_widget(QWidget* root) {
    if (root == nullptr) {
        return;
    }
    // Tells eventFilter that a walk is under way: a widget shown or polished by the writes below
    // then gets a scheduled pass rather than a nested walk.
    ++pass_depth_;
    // Writing a text can run the program's code (a signal); whatever it deletes is skipped.
    QList<QPointer<QWidget>> widgets{root};
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        widgets.append(widget);
    }
    for (const QPointer<QWidget>& widget : widgets) {
        if (widget) {
            translate_one_widget(widget);
        }
    }
    if (root) {
        QList<QPointer<QAction>> actions;
        for (QAction* action : root->findChildren<QAction*>()) {
            actions.append(action);
        }
        for (const QPointer<QAction>& action : actions) {
            if (action) {
                translate_action(action);
            }
        }
    }
    --pass_depth_;
}

// Window title and tool tip apply to every kind of widget; after them comes the text particular to
// the class. Each goes through translate_slot, and a setter is called only when it returns a text,
// so a pass over unchanged widgets writes nothing.
void TranslationManager::translate_one_widget(QWidget* widget) {
    if (const auto text = translate_slot(widget, slot_key(WINDOW_TITLE), widget->windowTitle())) {
        widget->setWindowTitle(*text);
    }
    if (const auto text = translate_slot(widget, slot_key(TOOL_TIP), widget->toolTip())) {
        widget->setToolTip(*text);
    }

    // The mark protects only the content: title and tool tip above have already been translated.
    if (widget->property(USER_DATA_PROPERTY).toBool()) {
        return;
    }
    // The order of the casts matters where one class derives from another: QTableWidget must be
    // tried before QTableView and QTreeWidget before QTreeView, because a cast to the base
    // succeeds too and would take the branch meant for plain views.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (const auto text = translate_slot(label, slot_key(TEXT), label->text())) {
            label->setText(*text);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (const auto text = translate_slot(button, slot_key(TEXT), button->text())) {
            button->setText(*text);
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (const auto text = translate_slot(group, slot_key(TITLE), group->title())) {
            group->setTitle(*text);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // For the input fields only the hint is translated, never what the user typed.
        if (const auto text = translate_slot(line, slot_key(PLACEHOLDER_TEXT), line->placeholderText())) {
            line->setPlaceholderText(*text);
        }
    } else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        if (const auto text = translate_slot(edit, slot_key(PLACEHOLDER_TEXT), edit->placeholderText())) {
            edit->setPlaceholderText(*text);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        if (const auto text = translate_slot(plain, slot_key(PLACEHOLDER_TEXT), plain->placeholderText())) {
            plain->setPlaceholderText(*text);
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        int count = std::min<int>(combo->count(), SLOT_INDEX_LIMIT);
        const QVariant translated_entries = combo->property(TRANSLATED_ENTRIES_PROPERTY);
        // When set, the property limits translation to the leading entries: 1 in a list of 40
        // translates entry 0 and leaves the other 39 alone.
        if (translated_entries.isValid()) {
            count = std::min(count, translated_entries.toInt());
        }
        for (int index = 0; index < count; ++index) {
            if (const auto text =
                    translate_slot(combo, slot_key(COMBO_ITEM, index), combo->itemText(index))) {
                // A translated entry is not a choice of the user: no currentTextChanged for it.
                const QSignalBlocker blocker(combo);
                combo->setItemText(index, *text);
            }
        }
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        const int count = std::min<int>(tabs->count(), SLOT_INDEX_LIMIT);
        for (int index = 0; index < count; ++index) {
            if (const auto text = translate_slot(tabs, slot_key(TAB, index), tabs->tabText(index))) {
                tabs->setTabText(index, *text);
            }
        }
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        const int count = std::min<int>(list->count(), SLOT_INDEX_LIMIT);
        for (int index = 0; index < count; ++index) {
            QListWidgetItem* item = list->item(index);
            if (const auto text = translate_slot(list, slot_key(LIST_ITEM, index), item->text())) {
                const QSignalBlocker blocker(list);  // no itemChanged for a translation
                item->setText(*text);
            }
        }
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        const int columns = std::min<int>(table->columnCount(), SLOT_INDEX_LIMIT);
        for (int column = 0; column < columns; ++column) {
            if (QTableWidgetItem* item = table->horizontalHeaderItem(column)) {
                if (const auto text = translate_slot(table, slot_key(TABLE_HEADER_H, column), item->text())) {
                    item->setText(*text);
                }
            }
        }
        const int rows = std::min<int>(table->rowCount(), SLOT_INDEX_LIMIT);
        for (int row = 0; row < rows; ++row) {
            if (QTableWidgetItem* item = table->verticalHeaderItem(row)) {
                if (const auto text = translate_slot(table, slot_key(TABLE_HEADER_V, row), item->text())) {
                    item->setText(*text);
                }
            }
        }
    } else if (auto* table_view = qobject_cast<QTableView*>(widget)) {
        translate_model_headers(table_view->model());
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        if (QTreeWidgetItem* header = tree->headerItem()) {
            const int columns = std::min<int>(header->columnCount(), SLOT_INDEX_LIMIT);
            for (int column = 0; column < columns; ++column) {
                if (const auto text =
                        translate_slot(tree, slot_key(TREE_HEADER, column), header->text(column))) {
                    header->setText(column, *text);
                }
            }
        }
    } else if (auto* tree_view = qobject_cast<QTreeView*>(widget)) {
        translate_model_headers(tree_view->model());
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        if (const auto text = translate_slot(menu, slot_key(TITLE), menu->title())) {
            menu->setTitle(*text);
        }
    }
}

void TranslationManager::translate_model_headers(QAbstractItemModel* model) {
    if (model == nullptr) {
        return;
    }
    const int columns = std::min<int>(model->columnCount(), SLOT_INDEX_LIMIT);
    for (int column = 0; column < columns; ++column) {
        const QVariant header = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        if (header.typeId() != QMetaType::QString) {
            continue;  // no header of its own: the section number
        }
        if (const auto text = translate_slot(model, slot_key(MODEL_HEADER, column), header.toString())) {
            // A model that keeps its headers fixed refuses both; it then shows its own text.
            if (!model->setHeaderData(column, Qt::Horizontal, *text, Qt::EditRole)) {
                model->setHeaderData(column, Qt::Horizontal, *text, Qt::DisplayRole);
            }
        }
    }
}

void TranslationManager::translate_action(QAction* action) {
    // A menu's own action carries the menu title, which the menu translates.
    const QMenu* menu = action->menu<QMenu*>();
    if (menu == nullptr || menu->menuAction() != action) {
        if (const auto text = translate_slot(action, slot_key(TEXT), action->text())) {
            action->setText(*text);
        }
    }
    // Read after the text was written, since a tool tip that only follows the text has changed
    // with it and must be compared with the new one.
    const QString tool_tip = action->toolTip();
    // Without a tool tip of its own an action shows its text, which follows the text's translation.
    if (tool_tip != implicit_action_tool_tip(action->text())) {
        if (const auto text = translate_slot(action, slot_key(TOOL_TIP), tool_tip)) {
            action->setToolTip(*text);
        }
    }
    if (const auto text = translate_slot(action, slot_key(STATUS_TIP), action->statusTip())) {
        action->setStatusTip(*text);
    }
}

// Decides whether a text has to be written, and keeps the source it came from. Suppose "Guardar"
// translates to "Speichern": the first German pass records both and returns "Speichern"; the next
// finds its own text and returns nothing; a switch to French finds the same text under another
// language and translates "Guardar" again. If the program sets "Cerrar" meanwhile, that differs
// from `written` and becomes the source.
std::optional<QString> TranslationManager::translate_slot(QObject* object, quint32 slot,
                                                          const QString& current) {
    if (current.isEmpty()) {
        return std::nullopt;
    }
    ObjectState& state = state_of(object);
    auto found = state.find(slot);
    if (found != state.end() && found->language == language_index_ && found->written == current) {
        return std::nullopt;  // still the manager's own text in this language
    }
    if (found == state.end()) {
        found = state.insert(slot, SlotState{});
    }
    // A text the manager did not write is the program's new source text.
    if (found->written != current || found->language < 0) {
        // Slots go by position, so an item that moved may bring an already translated text here;
        // if the catalogue knows it, it still resolves through the reverse index.
        found->source = current;
    }
    found->written = catalog_.translate(found->source, language_index_);
    found->language = language_index_;
    if (found->written == current) {
        return std::nullopt;
    }
    return found->written;
}

TranslationManager::ObjectState& TranslationManager::state_of(QObject* object) {
    auto found = states_.find(object);
    if (found == states_.end()) {
        // Connected once, when the object is first met. Dropping the record matters because a
        // later object may get the same address and would inherit its texts.
        connect(object, &QObject::destroyed, this, [this](QObject* gone) { states_.remove(gone); });
        found = states_.insert(object, ObjectState{});
    }
    return found.value();
}

bool TranslationManager::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
            if (watched->isWidgetType()) {
                // So that dialogs and message boxes appear already translated.
                if (pass_depth_ == 0) {
                    translate_widget(static_cast<QWidget*>(watched));
                }
                schedule_full_pass();
            }
            break;
        // Input or a change of window may lead the program to set new texts. The filter runs
        // before the receiver, so the pass is put off until the event has been handled.
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::WindowActivate:
            schedule_full_pass();
            break;
        default:
            break;
    }
    // False lets every event go on to its receiver; the filter only watches.
    return false;
}

// Folds a burst of events into one pass: the zero timer fires when control is back in the event
// loop.
void TranslationManager::schedule_full_pass() {
    if (pass_pending_) {
        return;
    }
    pass_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, so events raised during it can ask for another.
        pass_pending_ = false;
        translate_all();
    });
}

// Can be called again: the manager is looked up among the application's children first, and a
// missing switch_ marks one not yet installed. A further call only puts its switch back if another
// took its place.
TranslationManager* install_translation_manager(QCoreApplication& application) {
    auto* manager = application.findChild<TranslationManager*>(QString(), Qt::FindDirectChildrenOnly);
    if (manager == nullptr) {
        manager = new TranslationManager(application);
    }
    if (!manager->switch_) {
        application.installEventFilter(manager);
        manager->switch_ = std::make_unique<ManagerLanguageSwitch>(*manager);
        register_language_switch(manager->switch_.get());
        manager->set_language(saved_language(), false);
    } else if (registered_language_switch() != manager->switch_.get()) {
        register_language_switch(manager->switch_.get());
    }
    return manager;
}

TranslationManager* current_translation_manager() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return nullptr;
    }
    return application->findChild<TranslationManager*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace almacenario
