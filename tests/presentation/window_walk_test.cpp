// Walks every window a user can reach from the main window: its actions, its menus and the buttons of
// its pages are triggered one by one, and each window or dialog that opens is looked at in every
// language, at its minimum size and at its default size. The walk fails when a button, label or column
// title needs more room than it has, and when a text is still Spanish in another language.
#include "presentation/i18n/translation_manager.h"
#include "shell_test_support.h"

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/auth/auth_records.h"
#include "application/auth/auth_settings.h"
#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_api.h"
#include "application/commercial/commercial_api.h"
#include "application/inventory/inventory_api.h"
#include "presentation/assets/material_advanced_widget.h"
#include "presentation/auth/login_dialog.h"
#include "presentation/commercial/customer_type_manager_dialog.h"
#include "presentation/commercial/material_productivity_widget.h"
#include "presentation/commercial/material_suppliers_dialog.h"
#include "presentation/commercial/stock_locations_dialog.h"
#include "presentation/commercial/tariff_prices_dialog.h"
#include "presentation/commercial/trade_entry_dialog.h"
#include "presentation/commercial/trade_history_dialog.h"
#include "presentation/components/status_pill.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/importing/import_preview_dialog.h"
#include "presentation/main_window.h"
#include "presentation/pages/material_pages_setup.h"
#include "presentation/pages/structure_pages_setup.h"
#include "presentation/startup/first_run_dialog.h"
#include "presentation/theme/interactive_header_policy.h"
#include "presentation/theme/theme.h"
#include "presentation/tools/update_check.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <map>
#include <set>

namespace almacenario {
namespace {

// Windows the walk opens and closes without looking at them.
const std::set<QString> SKIPPED_WINDOWS = {};

// Qt's own dialogs (the file chooser): Qt translates and lays them out, the walk only closes them.
const std::set<QString> QT_DIALOGS = {QStringLiteral("QFileDialog")};

// Names of the records the fixture creates: user data, never interface text.
const QStringList USER_DATA = {
    QStringLiteral("Ferretería Zeta"),
    QStringLiteral("Bidón Q"),
    QStringLiteral("BQZ"),
    QStringLiteral("Nave Zeta"),
    QStringLiteral("NZ-1"),
    QStringLiteral("Tornillo Zeta-77"),
    QStringLiteral("ZT-77"),
    QStringLiteral("Zeta"),
    QStringLiteral("zeta"),
    QStringLiteral("Suministros Zeta"),
    QStringLiteral("REF-Z"),
};

// A button whose size hint is 100 px passes at 99 px (99 + 1 is not below 100) and is reported at
// 98 px.
constexpr int TOLERANCE = 1;  // pixels of rounding

// Line breaks become a visible \n, so a fault about a multi-line text still prints as one line of
// the report.
QString one_line(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// The text is cut to 60 characters after its line breaks are escaped, so an escaped break counts
// as two of them. The class name tells apart widgets that show the same text.
QString describe(const QWidget* widget, const QString& text) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), one_line(text).left(60));
}

// isVisibleTo asks whether the widget would be seen if `window` were shown, so widgets on a page
// or tab that is not the current one are left out. Those are measured when look_at shows their own
// state. A widget with no area has no layout worth measuring.
bool shown(const QWidget* widget, const QWidget* window) {
    return widget->isVisibleTo(window) && widget->width() > 0 && widget->height() > 0;
}

// ---- clipping ----

// The width a header section's title asks for, measured as the header measures it.
int title_width(const QHeaderView* header, int logical) {
    // The option is filled as for painting a section, and the style then computes the size, so the
    // margins and font of the active stylesheet count. Measuring the bare text with font metrics
    // would leave out that padding and miss cut titles.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = logical;
    option.orientation = Qt::Horizontal;
    option.text = header->model()->headerData(logical, Qt::Horizontal).toString();
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

// Texts of `window` that need more room than they have, each described in one line.
QStringList clipped_texts(QWidget* window) {
    // Buttons and one-line labels are compared by width, wrapped labels by height, and horizontal
    // headers column by column. Other widgets are passed over. The result depends on the window's
    // present size and state, so look_at resizes, shows the state and settles before it calls
    // this.
    QStringList found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!shown(widget, window)) {
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (!button->text().isEmpty() && button->width() + TOLERANCE < button->sizeHint().width()) {
                found << QStringLiteral("%1 needs %2 px, has %3")
                             .arg(describe(button, button->text()))
                             .arg(button->sizeHint().width())
                             .arg(button->width());
            }
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Status pills are QLabels by inheritance but are not judged here; in tables, a pill
            // column is checked below through its delegate.
            if (label->text().isEmpty() || qobject_cast<StatusPill*>(label) != nullptr) {
                continue;
            }
            // A wrapped label can adapt to a narrow width by using more lines, so its width proves
            // nothing. What may be cut is the height those lines need at the present width.
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height() + TOLERANCE) {
                    found << QStringLiteral("%1 needs %2 px of height, has %3")
                                 .arg(describe(label, label->text()))
                                 .arg(needed)
                                 .arg(label->height());
                }
            } else if (label->width() + TOLERANCE < label->sizeHint().width()) {
                found << QStringLiteral("%1 needs %2 px, has %3")
                             .arg(describe(label, label->text()))
                             .arg(label->sizeHint().width())
                             .arg(label->width());
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            // Row headers carry no column titles, and the measuring below assumes a horizontal
            // header.
            if (header->orientation() != Qt::Horizontal) {
                continue;
            }
            // The header's parent is the table or tree that owns it. The view is needed for the
            // delegates and the content widths; a header standing alone, or a view without a
            // model, has no columns to judge.
            auto* view = qobject_cast<QAbstractItemView*>(header->parentWidget());
            if (view == nullptr || view->model() == nullptr) {
                continue;
            }
            // A title or a status pill may be cut only while no other column has room to spare.
            struct Section {
                int logical;
                int size;
                int title;
                int contents;
                bool pill;
            };
            std::vector<Section> sections;
            for (int visual = 0; visual < header->count(); ++visual) {
                const int logical = header->logicalIndex(visual);
                // A hidden section has size 0, so it would be reported as lacking its whole title
                // width.
                if (header->isSectionHidden(logical)) {
                    continue;
                }
                const bool pill =
                    dynamic_cast<StatusPillDelegate*>(view->itemDelegateForColumn(logical)) != nullptr;
                // Width the view asks for to show the column's cells. It can be -1 when there is
                // nothing to measure, which the std::max calls below absorb because the title
                // width takes over.
                const int contents = view->sizeHintForColumn(logical);
                sections.push_back(
                    {logical, header->sectionSize(logical), title_width(header, logical), contents, pill});
            }
            for (const Section& section : sections) {
                // Ordinary cells may be cut short, so a normal column needs room for its title
                // alone. A pill column must also fit its widest pill.
                const int needed = section.pill ? std::max(section.title, section.contents) : section.title;
                const int deficit = needed - section.size;
                if (deficit <= TOLERANCE) {
                    continue;
                }
                // Example: a column of 80 px with a 100 px title lacks 20. Another column of 150
                // px, with a 90 px title and 120 px contents, has 30 to spare, so the fault is
                // reported. Were that column 135 px wide, it could give 15 and the cut title would
                // be accepted.
                int spare = 0;
                for (const Section& other : sections) {
                    if (other.logical != section.logical) {
                        // The floor of 0 keeps a cramped column from cancelling the room that
                        // another one really has.
                        spare += std::max(0, other.size - std::max(other.title, other.contents));
                    }
                }
                if (spare >= deficit) {
                    found << QStringLiteral("column \"%1\" needs %2 px, has %3 while others have %4 to spare")
                                 .arg(view->model()->headerData(section.logical, Qt::Horizontal).toString())
                                 .arg(needed)
                                 .arg(section.size)
                                 .arg(spare);
                }
            }
        }
    }
    return found;
}

// ---- texts left in Spanish ----

// True when `text` is a Spanish catalogue text: a source itself, or a template's Spanish form filled.
bool catalogued_in_spanish(const QString& text) {
    const TranslationCatalog& catalog = TranslationCatalog::shipped();
    // An exact hit counts as Spanish when the entry's source is this very text; comparing the
    // source rules out a hit that was found through some other form.
    if (const std::optional<int> exact = catalog.exact_source(text)) {
        return catalog.source(*exact) == text;
    }
    // No exact entry: the text may still be a template with its values filled in, which resolve
    // recognises.
    return catalog.resolve(text).has_value();
}

using Texts = std::map<QString, QString>;  // "object | slot" -> text shown

// Where an object sits in its window, the same each time the window is built.
QString name_of(const QObject* object) {
    // Builds a path of class names from the window down, each with its position among siblings of
    // the same class. The second QPushButton directly inside a parentless LoginDialog gives
    // "/LoginDialog[0]/QPushButton[1]", with the namespace added if the class has one. Since no
    // text goes into the path, a dialog built anew in another language yields the same keys, and
    // find_leftovers can pair the texts.
    QString path;
    for (const QObject* at = object; at != nullptr; at = at->parent()) {
        int position = 0;
        if (const QObject* parent = at->parent()) {
            for (const QObject* sibling : parent->children()) {
                if (sibling == at) {
                    break;
                }
                // Siblings of exactly the same class raise the position; a subclass counts as a
                // class of its own. Adding or removing widgets of another class therefore leaves
                // the path unchanged.
                position += sibling->metaObject() == at->metaObject() ? 1 : 0;
            }
        }
        path.prepend(
            QStringLiteral("/%1[%2]").arg(QString::fromLatin1(at->metaObject()->className())).arg(position));
        // Stops at the window, so the path does not depend on which widgets own the dialog. Popup
        // menus are windows too, and paths inside them start at the menu.
        if (at->isWidgetType() && static_cast<const QWidget*>(at)->isWindow()) {
            break;
        }
    }
    return path;
}

// Reads the texts of hidden widgets as well, unlike clipped_texts, so one call covers the pages
// and tabs that are not on show. Empty texts are dropped, which means a missing key can stand for
// a text that is empty in one of the languages.
Texts collect_texts(QWidget* root) {
    Texts texts;
    const auto add = [&](const QObject* object, const QString& slot, const QString& text) {
        if (!text.isEmpty()) {
            texts[name_of(object) + QStringLiteral(" | ") + slot] = text;
        }
    };
    const auto add_headers = [&](const QObject* object, const QAbstractItemModel* model) {
        // The model is tested in the loop condition, so a view without a model adds nothing.
        for (int column = 0; model != nullptr && column < model->columnCount(); ++column) {
            const QVariant header = model->headerData(column, Qt::Horizontal);
            // Headers that are not strings, such as plain section numbers, are no text to
            // translate.
            if (header.typeId() == QMetaType::QString) {
                add(object, QStringLiteral("header %1").arg(column), header.toString());
            }
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out the root itself, whose window title must be checked too.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        add(widget, QStringLiteral("windowTitle"), widget->windowTitle());
        add(widget, QStringLiteral("toolTip"), widget->toolTip());
        // Widgets marked as user data still have their window title and tooltip recorded above,
        // but their own text, items and cells are left out.
        if (widget->property(USER_DATA_PROPERTY).toBool()) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            add(label, QStringLiteral("text"), label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Standard buttons whose text the program left alone speak Qt's own translations.
            auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget());
            // A standard button is recorded while its text is a Spanish catalogue text. Once
            // properly translated it no longer is, so its key is missing in that language and
            // find_leftovers passes over it. If it stays Spanish, the key is there and the fault
            // is seen.
            if (box == nullptr || box->standardButton(button) == QDialogButtonBox::NoButton ||
                catalogued_in_spanish(button->text())) {
                add(button, QStringLiteral("text"), button->text());
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            add(group, QStringLiteral("title"), group->title());
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            add(line, QStringLiteral("placeholder"), line->placeholderText());
        } else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
            add(edit, QStringLiteral("placeholder"), edit->placeholderText());
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            add(plain, QStringLiteral("placeholder"), plain->placeholderText());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int index = 0; index < combo->count(); ++index) {
                add(combo, QStringLiteral("item %1").arg(index), combo->itemText(index));
            }
        } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int index = 0; index < tabs->count(); ++index) {
                add(tabs, QStringLiteral("tab %1").arg(index), tabs->tabText(index));
            }
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int index = 0; index < list->count(); ++index) {
                add(list, QStringLiteral("item %1").arg(index), list->item(index)->text());
            }
        } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            for (int column = 0; column < table->columnCount(); ++column) {
                // A column without a header item of its own returns null here.
                if (const QTableWidgetItem* item = table->horizontalHeaderItem(column)) {
                    add(table, QStringLiteral("header %1").arg(column), item->text());
                }
            }
        } else if (auto* view = qobject_cast<QTableView*>(widget)) {
            // QTableWidget derives from QTableView and QTreeWidget from QTreeView, so the widget
            // classes are tested before their bases. Moving this branch up would keep the table
            // widget branch from being reached.
            add_headers(view, view->model());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            for (int column = 0; tree->headerItem() != nullptr && column < tree->headerItem()->columnCount();
                 ++column) {
                add(tree, QStringLiteral("header %1").arg(column), tree->headerItem()->text(column));
            }
        } else if (auto* tree_view = qobject_cast<QTreeView*>(widget)) {
            add_headers(tree_view, tree_view->model());
        } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
            add(menu, QStringLiteral("title"), menu->title());
        }
        // What the program itself writes into cells is shown translated, user data never.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget);
            view != nullptr && view->model() != nullptr && qobject_cast<QHeaderView*>(view) == nullptr) {
            // Header views are item views on the same model, so they are left out by the condition
            // above; otherwise the cells would be recorded a second time under the header's name.
            const QAbstractItemModel* model = view->model();
            // Twenty rows bound the cost on long lists. The index below has no parent, so in a
            // tree the top-level rows are read and their children are not.
            for (int row = 0; row < std::min(model->rowCount(), 20); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    QString text = model->data(index).toString();
                    if (QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index)) {
                        if (auto* styled = qobject_cast<QStyledItemDelegate*>(delegate)) {
                            // A styled delegate may translate the value as it draws it. The text
                            // is taken from displayText, since the raw model value would look like
                            // a leftover although the user sees it translated.
                            text = styled->displayText(model->data(index), view->locale());
                        }
                    }
                    add(view, QStringLiteral("cell %1,%2").arg(row).arg(column), text);
                }
            }
        }
    }
    for (QAction* action : root->findChildren<QAction*>()) {
        const QMenu* menu = action->menu<QMenu*>();
        // The action that represents a menu has the menu's title as its text, which was already
        // recorded with the QMenu. Its status tip is still taken below.
        if (menu == nullptr || menu->menuAction() != action) {
            add(action, QStringLiteral("text"), action->text());
        }
        add(action, QStringLiteral("statusTip"), action->statusTip());
    }
    return texts;
}

// Interface text: not a number, a language name, a stored record's data or a file path.
bool is_interface_text(const QString& text, const QStringList& records) {
    // Figures, dashes and other texts without a single letter read the same in all languages.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) {
        return false;
    }
    for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
        // Languages are listed by their own names, which stay as they are whatever language is in
        // force.
        if (text == language.native_name) {
            return false;
        }
    }
    // Fixture names are looked for inside the text, so "Stock: Tornillo Zeta-77" is left out.
    // Stored records must match the whole text, because a short unit symbol could occur inside an
    // ordinary word and hide a real leftover. A text with a slash is taken for a path.
    return std::none_of(USER_DATA.begin(), USER_DATA.end(),
                        [&](const QString& data) { return text.contains(data); }) &&
           !records.contains(text) && !text.contains(QLatin1Char('/'));
}

// ---- the walk ----

class UrlSink : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices calls this slot by its name, so it must remain a slot called "open" with a
    // QUrl argument. Doing nothing is the purpose: a link triggered by the walk must not start a
    // browser.
    void open(const QUrl&) {}
};

// The update check from the menu asks this instead of the maker's server: the walk sees its answer.
class UpToDateChannel final : public UpdateChannel {
public:
    explicit UpToDateChannel(QString version) : version_(std::move(version)) {}
    // The manifest names the version the channel was built with, which up_to_date_updates sets to
    // the running one, so there is nothing newer to offer.
    QByteArray fetch_manifest() override { return "{\"version\": \"" + version_.toUtf8() + "\"}"; }
    void download(const QUrl&, QIODevice&, const DownloadProgress&) override {}
    // With no signature accepted and a download that writes nothing, the channel has no update to
    // deliver.
    bool signature_is_valid(const QByteArray&, const QByteArray&) const override { return false; }

private:
    QString version_;
};

UpdateCheckEnvironment up_to_date_updates() {
    // Starts from the default environment and replaces the channel factory alone, so the rest of
    // the check runs as usual. The version is copied into the lambda, which outlives this local
    // variable.
    UpdateCheckEnvironment environment = default_update_check_environment();
    environment.make_channel = [version = environment.running_version](const UpdateEndpoint&) {
        return std::make_shared<UpToDateChannel>(version);
    };
    return environment;
}

// Prepares the look, the language and a small database for the walk, and holds what it finds.
// SetUp changes state of the whole application, and TearDown takes it back. look_at inspects one
// window; open_from runs one trigger and passes the modal windows it opens to look_at. Faults are
// gathered in sets and reported by the test at the end, so one fault does not stop the walk.
class WindowWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication& application = testing::test_application();
        // The walk may close the main window through its own actions. Without this, Qt would ask
        // the application to quit when the last window closes.
        application.setQuitOnLastWindowClosed(false);
        // What the user sees: the program's font and stylesheet (paddings change every width).
        previous_font_ = application.font();
        apply_application_font(application);
        apply_theme(application, THEME_DARK, false);
        // Must be read before the next line installs a manager, since afterwards there is one in
        // either case. It decides whether TearDown deletes the manager.
        made_here_ = current_translation_manager() == nullptr;
        manager_ = install_translation_manager(*QCoreApplication::instance());
        apply_language(QStringLiteral("es"), false);
        // The policy filters events of the whole application, so a second one beside an existing
        // one would handle them twice. When one exists, header_policy_ stays null.
        if (!has_header_policy()) {
            header_policy_ = new InteractiveHeaderPolicy(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(header_policy_);
        }
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls_, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls_, "open");

        // The application's folders are placed in the temporary database's folder, so the walk
        // does not touch the user's own.
        paths_ = app_paths_for_root(database_.folder());
        // The lowest permitted number of hash iterations keeps the password work below short.
        services_ = build_services(database_.shared(), paths_,
                                   AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
        // No user has been created by the fixture yet, so the system session lists the roles and
        // creates the first one.
        const AuthSession system = services_.auth->system_session(SystemSessionPurpose::SmokeTest);
        std::map<QString, Id> roles;
        for (const Role& role : services_.auth->list_roles(system)) {
            roles[role.name] = role.id;
        }
        services_.auth->create_user(system, {.username = QStringLiteral("zeta"),
                                             .display_name = QStringLiteral("Zeta"),
                                             .password = QStringLiteral("zeta-clave-1"),
                                             .role_ids = {roles[QStringLiteral("Administrador")]}});
        // From here on the fixture works as the user just created: the session goes to the main
        // window, and the authorized services are bound to it.
        session_ = services_.auth->authenticate(QStringLiteral("zeta"), QStringLiteral("zeta-clave-1"));
        authorized_ = authorize_services(services_, session_);

        // Category, unit and location come first because the material refers to them by id. The
        // names come from USER_DATA by position, so reordering that list would change which name
        // goes where.
        const Category category = authorized_.catalog->create_category({.name = USER_DATA[0]});
        const Unit unit = authorized_.catalog->create_unit({.name = USER_DATA[1], .symbol = USER_DATA[2]});
        const Location location =
            authorized_.catalog->create_location({.code = USER_DATA[4], .name = USER_DATA[3]});
        // A second location, so that moves have a destination to choose.
        authorized_.catalog->create_location({.name = USER_DATA[3] + QStringLiteral(" B")});
        const Material material = authorized_.inventory->create_material({.sku = USER_DATA[6],
                                                                          .name = USER_DATA[5],
                                                                          .category_id = category.id,
                                                                          .unit_id = unit.id,
                                                                          .location_id = location.id,
                                                                          .minimum_stock = 5});
        authorized_.inventory->register_entry(material.id, 2);
        // A supplier and a purchase, so that the commercial windows show rows.
        const Supplier supplier = authorized_.commercial->save_supplier(std::nullopt, {.name = USER_DATA[9]});
        authorized_.commercial->set_material_supplier(material.id, supplier.id, QStringLiteral("REF-Z"),
                                                      true);
        // Kept in a member because look_at_inner_windows opens the detail dialog on this document
        // and reads its lines by its id.
        purchase_ = authorized_.commercial->record_trade_document(
            {.document_type = QStringLiteral("compra"),
             .lines = {{.material_id = material.id, .quantity = 3, .unit_net = AmountInput("1.25")}},
             .supplier_id = supplier.id});
        // Filled last, once the fixture's data is stored, so that the records it made are
        // included. A unit is kept in three forms because records are matched by whole text:
        // "Bidón Q", "BQZ" and "Bidón Q (BQZ)".
        for (const Unit& each : authorized_.catalog->list_units(true)) {
            records_ << each.name << each.symbol
                     << each.name + QStringLiteral(" (") + each.symbol + QStringLiteral(")");
        }
        for (const Category& each : authorized_.catalog->list_categories(true)) {
            records_ << each.name << each.path;
        }
        for (const Location& each : authorized_.catalog->list_locations(true)) {
            records_ << each.name << each.path << each.location_type;
        }
        for (const Movement& each : authorized_.inventory->list_movements({})) {
            records_ << each.reference << each.notes;
        }
    }

    void TearDown() override {
        // The QApplication outlives this test, so its language, URL handlers, stylesheet, font and
        // quit behaviour are put back for the tests that follow.
        testing::reset_interface_language();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // Null when another policy was already installed, and deleting null does nothing.
        // Otherwise destroying the object also removes its event filter.
        delete header_policy_;
        // A manager that was there before SetUp belongs to someone else and must survive.
        if (made_here_) {
            delete manager_;
        }
        // An invalid QVariant removes the dynamic property, so later code does not take the walk's
        // language as still applied.
        QCoreApplication::instance()->setProperty(LANGUAGE_PROPERTY, QVariant());
        QApplication& application = testing::test_application();
        application.setQuitOnLastWindowClosed(true);
        application.setStyleSheet(QString());
        application.setProperty(THEME_PROPERTY, QVariant());
        application.setFont(previous_font_);
    }

    static bool has_header_policy() {
        return !QCoreApplication::instance()->findChildren<InteractiveHeaderPolicy*>().isEmpty();
    }

    static void settle() {
        // Handling one batch of events can post more, for instance a layout request after a resize
        // or a language change. Several rounds let such chains run out before anything is
        // measured.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // `window` in the language in force, at its minimum and default sizes; `show_state` shows each state
    // of it that has its own widgets (the main window's pages, 0 for other windows).
    void look_at(const QString& name, QWidget* window, const InterfaceLanguage& language, int states,
                 const std::function<void(int)>& show_state) {
        // A window is looked at once per language, but its name is listed once, at its first
        // visit.
        if (std::find(visited_.begin(), visited_.end(), name) == visited_.end()) {
            visited_.push_back(name);
        }
        settle();
        // Taken after settling, when the layout has reacted to the language, and before the loop
        // below resizes the window.
        const QSize default_size = window->size();
        // QSize counts as empty when either side is 0, so a window with just a minimum width set
        // falls back to the size its layout asks for.
        const QSize minimum_size =
            window->minimumSize().isEmpty() ? window->minimumSizeHint() : window->minimumSize();
        for (const auto& [size_name, size] : {std::pair{QStringLiteral("minimum"), minimum_size},
                                              std::pair{QStringLiteral("default"), default_size}}) {
            window->resize(size);
            for (int state = 0; state < states; ++state) {
                // Settling after each state lets the newly shown page receive its layout at the
                // present size; measuring earlier would use old geometry.
                show_state(state);
                settle();
                save_screenshot(name, window, language, size_name, state);
                for (const QString& fault : clipped_texts(window)) {
                    // The message gives the size the window really took, which can differ from the
                    // one requested because Qt enforces minimum and maximum sizes. The state is
                    // left out, so a fault that shows on several pages is reported once.
                    clipped_.insert(QStringLiteral("%1 [%2, %3 %4x%5]: %6")
                                        .arg(name, language.code, size_name)
                                        .arg(window->width())
                                        .arg(window->height())
                                        .arg(fault));
                }
            }
        }
        // Back to the first state and the default size, so that texts are collected under the same
        // conditions in each language and the next trigger finds the window as it was.
        show_state(0);
        window->resize(default_size);
        settle();
        const Texts texts = collect_texts(window);
        if (language.code == DEFAULT_LANGUAGE) {
            // Spanish must be visited first: it is stored here and the other languages are
            // compared with it. A window not seen in Spanish gets an empty map from the lookup
            // below, and nothing is compared for it.
            spanish_[name] = texts;
        } else {
            find_leftovers(name, language, spanish_[name], texts);
        }
    }

    // Windows opened from inside other windows (the article manager, the trade history), which the walk
    // from the main window does not look into.
    void look_at_inner_windows(const InterfaceLanguage& language) {
        // The fixture stores a material, so the list is not empty; front() would be invalid
        // otherwise.
        const Material material = authorized_.inventory->list_materials({}).front();
        // The rvalue parameter takes a temporary dialog, which lives until the call ends. Each
        // dialog is thus built in the language in force, inspected, hidden and destroyed before
        // the next one.
        const auto look = [&](const QString& name, QWidget&& window) {
            window.show();
            look_at(name, &window, language, 1, [](int) {});
            window.hide();
        };
        look(QStringLiteral("TradeEntryDialog"), TradeEntryDialog(authorized_, material.id));
        look(QStringLiteral("TradeDetailDialog"),
             TradeDetailDialog(purchase_, authorized_.commercial->get_trade_lines(purchase_.id)));
        look(QStringLiteral("MaterialSuppliersDialog"), MaterialSuppliersDialog(authorized_, material));
        look(QStringLiteral("TariffPricesDialog"), TariffPricesDialog(authorized_, material));
        look(QStringLiteral("StockLocationsDialog"), StockLocationsDialog(authorized_, material));
        look(QStringLiteral("CustomerTypeManagerDialog"), CustomerTypeManagerDialog(authorized_));
        // A named variable, unlike the dialogs above, because the material must be loaded before
        // the widget is shown.
        MaterialProductivityWidget productivity(authorized_);
        productivity.load_material(material);
        productivity.show();
        look_at(QStringLiteral("MaterialProductivityWidget"), &productivity, language, 1, [](int) {});
        productivity.hide();
    }

    // With ALMACENARIO_SCREENSHOT_DIR set, what the walk sees in Spanish, German and Polish is saved there.
    static void save_screenshot(const QString& name, QWidget* window, const InterfaceLanguage& language,
                                const QString& size_name, int state) {
        // Read at each call; when the variable is unset or empty, nothing is written.
        const QString folder = qEnvironmentVariable("ALMACENARIO_SCREENSHOT_DIR");
        if (folder.isEmpty() || !QStringList({"es", "de", "pl"}).contains(language.code)) {
            return;
        }
        QDir().mkpath(folder);
        QString file = QStringLiteral("%1_%2_%3_%4").arg(name, language.code, size_name).arg(state);
        // Window names hold quotes, brackets and accents. Each run of characters other than ASCII
        // letters, digits and underscores becomes one underscore: "QMessageBox (action
        // "Salir")_de_default_0" turns into "QMessageBox_action_Salir__de_default_0".
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
        window->grab().save(QDir(folder).filePath(file + QStringLiteral(".png")));
    }

    void find_leftovers(const QString& name, const InterfaceLanguage& language, const Texts& spanish,
                        const Texts& shown) {
        const TranslationCatalog& catalog = TranslationCatalog::shipped();
        const int index = language_index(language.code);
        // Goes through the Spanish texts and looks up what the same object shows now. A key absent
        // on the other side is ignored, since lists and pages may hold different items by then.
        for (const auto& [key, source] : spanish) {
            const auto found = shown.find(key);
            if (found == shown.end() || !is_interface_text(source, records_)) {
                continue;
            }
            const QString& text = found->second;
            const bool catalogued = catalogued_in_spanish(source);
            // An uncatalogued text has no translation to expect, so it stands for itself and falls
            // to the second branch if it is unchanged.
            const QString expected = catalogued ? catalog.translate(source, index) : source;
            if (text == source && text != expected) {
                // Reached when the catalogue has a different text for this language and the
                // Spanish one is still shown. A word spelled the same in both languages passes,
                // because then the expected text equals the source.
                leftovers_.insert(QStringLiteral("%1 [%2]: \"%3\" is still Spanish at %4")
                                      .arg(name, language.code, one_line(text), key));
            } else if (!catalogued && text == source) {
                // Unchanged and unknown to the catalogue. An uncatalogued text that did change is
                // not reported, as there is nothing to compare it with.
                leftovers_.insert(QStringLiteral("%1 [%2]: \"%3\" is not in the catalogue (%4)")
                                      .arg(name, language.code, one_line(text), key));
            } else if (catalogued && text != expected && !catalog.resolve(source)->values.isEmpty()) {
                // A filled template follows the data, which the walk itself changes: translated is enough.
            } else if (catalogued && text != expected) {
                // What is left are fixed texts that changed, but to something other than the
                // catalogue's translation. The empty branch above must stay ahead of this one, or
                // filled templates with new numbers would be reported here.
                leftovers_.insert(
                    QStringLiteral("%1 [%2]: \"%3\" shown as \"%4\", expected \"%5\"")
                        .arg(name, language.code, one_line(source), one_line(text), one_line(expected)));
            }
        }
    }

    // Runs `trigger`; every window it opens is inspected (unless skipped) and closed again.
    void open_from(const QString& what, const InterfaceLanguage& language,
                   const std::function<void()>& trigger) {
        // Windows already inspected during this call. A window that survives a closing attempt
        // comes round again on the next tick and is then closed without a second inspection.
        std::set<QWidget*> handled;
        // A modal dialog runs its own event loop inside trigger(), which does not return until the
        // dialog closes. The timer fires within that loop, so it can inspect and close the dialog
        // from there.
        auto* watcher = new QTimer();
        int rounds = 0;
        QObject::connect(watcher, &QTimer::timeout, [&] {
            // Just the topmost modal window is handled per tick. If closing it opens another, or
            // uncovers the one below, the next tick deals with that. Windows that are not modal
            // are not inspected here.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) {
                return;
            }
            // Counts the ticks that find a modal window, over the whole call. At 20 ms per tick,
            // the walk gives up after about a second of closing attempts. Hiding a dialog also
            // ends its exec loop, so trigger() can return.
            if (++rounds > 50) {
                modal->hide();  // a window that will not close: give up on it
                return;
            }
            const QString kind = QString::fromLatin1(modal->metaObject()->className());
            if (handled.insert(modal).second) {
                if (SKIPPED_WINDOWS.count(kind) != 0 || QT_DIALOGS.count(kind) != 0) {
                    skipped_.insert(kind);
                } else {
                    // look_at processes events, which would let this timer fire again and close
                    // the window in the middle of its inspection.
                    watcher->stop();
                    look_at(kind + QStringLiteral(" (") + what + QStringLiteral(")"), modal, language, 1,
                            [](int) {});
                    watcher->start();
                }
            }
            // Tested before QDialog, from which QMessageBox derives. Clicking the escape button
            // gives the calling code the answer it would get from the Escape key; a box without
            // such a button is rejected.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                QAbstractButton* escape = box->escapeButton();
                if (escape != nullptr) {
                    escape->click();
                } else {
                    box->reject();
                }
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                // Rejecting means the code that opened the dialog sees it as cancelled and does
                // not carry out what it offers.
                dialog->done(QDialog::Rejected);
            } else {
                modal->close();
            }
        });
        // Started before the trigger, because nothing after trigger() runs while a dialog is open.
        // A trigger that opens nothing returns at once, and the timer is deleted without having
        // fired.
        watcher->start(20);
        trigger();
        // The lambda holds references to local variables, so the timer must be gone before this
        // method returns.
        delete watcher;
        settle();
    }

    testing::IsolatedSettings settings_;
    // Declared before the services built on it: members are destroyed in reverse order, so the
    // services go first and the database last.
    testing::TempDatabase database_;
    AppPaths paths_;
    ApplicationServices services_;
    AuthSession session_;
    AuthorizedServices authorized_;
    TradeDocument purchase_;
    QStringList records_;
    TranslationManager* manager_ = nullptr;
    InteractiveHeaderPolicy* header_policy_ = nullptr;
    bool made_here_ = false;
    UrlSink urls_;
    QFont previous_font_;
    ScopedUpdateCheckEnvironment updates_{up_to_date_updates()};

    std::vector<QString> visited_;
    std::set<QString> skipped_;
    std::set<QString> clipped_;
    std::set<QString> leftovers_;
    std::map<QString, Texts> spanish_;  // window -> the texts it shows in Spanish
};

// Everything a click can start from the main window: its actions and menu entries, then the buttons of
// the window and of each page. Choices (check marks, navigation) and drop-down buttons are not
// triggers: their menus' entries are.
struct Trigger {
    QString name;
    int page = -1;  // the page that must be shown first, or -1
    // Holds a bare pointer to the action or button, so the main window must outlive the trigger.
    std::function<void()> run;
};

std::vector<Trigger> triggers_of(MainWindow& window) {
    std::vector<Trigger> triggers;
    // The same action can be in the window's list, in a menu and in a button's menu. It is kept
    // once, from the place where it is met first, and with that place's page.
    std::set<QAction*> seen;
    const auto add_action = [&](QAction* action, int page) {
        if (action->isSeparator() || action->isCheckable() || action->menu<QMenu*>() != nullptr ||
            !seen.insert(action).second) {
            return;
        }
        triggers.push_back({QStringLiteral("action \"%1\"").arg(action->text()), page, [action] {
                                // Tested when the trigger runs, not when the list is built,
                                // because the selection on the page decides whether many actions
                                // are enabled.
                                if (action->isEnabled()) {
                                    action->trigger();
                                }
                            }});
    };
    const auto add_buttons = [&](QWidget* root, int page, const std::set<QWidget*>& inside_pages) {
        // One trigger per button, in the order a user reads them.
        for (QPushButton* button : root->findChildren<QPushButton*>()) {
            bool in_page = false;
            for (QWidget* slot : inside_pages) {
                // The first call searches the whole window, pages included. Buttons inside a page
                // are skipped there and added by that page's own call; otherwise they would be
                // listed twice, once without the page they need.
                in_page = in_page || slot->isAncestorOf(button);
            }
            if (in_page || button->isCheckable()) {
                continue;
            }
            // Clicking such a button would just open its popup, so its entries become the triggers
            // and inherit the page.
            if (QMenu* menu = button->menu()) {
                for (QAction* action : menu->actions()) {
                    add_action(action, page);
                }
                continue;
            }
            triggers.push_back({QStringLiteral("button \"%1\"").arg(button->text()), page, [button] {
                                    // Covers buttons on an inner tab or panel that is not on show
                                    // when the trigger runs: a user could not click them, so the
                                    // walk does not either.
                                    if (button->isEnabled() && button->isVisible()) {
                                        button->click();
                                    }
                                }});
        }
    };
    // The window's own actions come first, so one that also stands on a page is recorded with page
    // -1 and needs no page change.
    for (QAction* action : window.actions()) {
        add_action(action, -1);
    }
    for (QAction* menu_action : window.menuBar()->actions()) {
        if (QMenu* menu = menu_action->menu<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                add_action(action, -1);
            }
        }
    }
    std::set<QWidget*> page_slots;
    for (int page = 0; page < window.page_count(); ++page) {
        page_slots.insert(window.page_slot(page));
    }
    add_buttons(&window, -1, page_slots);
    for (int page = 0; page < window.page_count(); ++page) {
        add_buttons(window.page_slot(page), page, {});
    }
    return triggers;
}

// Clears the filters of the shown page (an earlier trigger may have set one) and selects the first row of
// every list on it, so that actions on a selection are offered.
void select_first_rows(QWidget* page) {
    for (QComboBox* filter : page->findChildren<QComboBox*>()) {
        filter->setCurrentIndex(0);
    }
    // Changing a filter may refill the lists later through posted events. Selecting first would
    // lose the selection, or choose a row that is about to vanish.
    QCoreApplication::processEvents();
    for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
        // Only the lists on show: a combo box's own list would change the combo's choice.
        if (view->window() == page->window() && view->model() != nullptr && view->model()->rowCount() > 0 &&
            view->selectionModel() != nullptr) {
            const QModelIndex first = view->model()->index(0, 0);
            // Selects the whole row and makes it current, so actions that look at either find a
            // material, location or other record to work on.
            view->selectionModel()->setCurrentIndex(
                first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
}

// Builds the main window once and lists its triggers while the interface is Spanish. Then,
// language by language, it looks at the main window, runs the triggers, and builds the remaining
// windows directly. Reports come after the last language, so a run shows the faults of the whole
// walk together.
TEST_F(WindowWalkTest, EveryReachableWindowFitsItsTextsAndSpeaksEveryLanguage) {
    MainWindow window(paths_, authorized_, session_, services_.auth);
    // Pages must be in place before the triggers are gathered, since triggers_of reads the page
    // slots and the buttons in them.
    install_material_pages(window);
    install_structure_pages(window);
    window.show();
    for (int page = 0; page < window.page_count(); ++page) {
        window.show_page(page);  // pages fill their views when shown
    }
    window.show_page(0);
    settle();

    // Gathered once, before the languages change. Trigger names become part of the window names,
    // so they must stay the same for a dialog's Spanish texts to be found again in the other
    // languages.
    const std::vector<Trigger> triggers = triggers_of(window);
    for (const Trigger& trigger : triggers) {
        std::printf("trigger: %s (page %d)\n", trigger.name.toUtf8().constData(), trigger.page);
    }
    std::set<int> sidebar_widths;  // one width in every language
    // Spanish first: the other languages are compared with it.
    for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
        apply_language(language.code, false);
        settle();
        look_at(QStringLiteral("MainWindow"), &window, language, window.page_count(),
                [&](int page) { window.show_page(page); });
        // Measured after look_at has put the window back to its default size and first page, so
        // the language is what differs between the widths.
        sidebar_widths.insert(window.findChild<QFrame*>(QStringLiteral("Sidebar"))->width());
        for (const Trigger& trigger : triggers) {
            // Page triggers start from a fresh selection in each language, because earlier
            // triggers may have changed the page, the filters or the rows. Those with page -1 run
            // on whatever page is on show.
            if (trigger.page >= 0) {
                window.show_page(trigger.page);
                settle();
                select_first_rows(window.page_slot(trigger.page));
            }
            open_from(trigger.name, language, trigger.run);
            if (!window.isVisible()) {
                window.show();  // "Cerrar aplicación" closes it; the walk goes on
            }
        }

        // Start-up windows come before the main window exists.
        LoginDialog login(*services_.auth);
        login.show();
        look_at(QStringLiteral("LoginDialog"), &login, language, 1, [](int) {});
        login.hide();
        FirstRunDialog first_run(*services_.auth);
        first_run.show();
        apply_language(language.code, false);  // it applies the installer's language as it opens
        look_at(QStringLiteral("FirstRunDialog"), &first_run, language, 1, [](int) {});
        first_run.hide();

        // Opened from inside the article manager, which the walk does not look into yet.
        MaterialImportPreview preview{
            .source = QStringLiteral("/tmp/Zeta"),
            .records = {{.row_number = 2,
                         .sku = USER_DATA[6],
                         .name = USER_DATA[5],
                         .unit = USER_DATA[1],
                         .location = USER_DATA[3],
                         .current_stock = 2.0}},
            .issues = {{.row_number = 3, .message = QStringLiteral("El código es obligatorio.")}}};
        // The preview holds one good row and one problem, so both kinds of content appear. The row
        // uses fixture names, which are ignored as user data, while the problem's message is
        // interface text and must be translated.
        ImportPreviewDialog import_preview(authorized_, preview);
        import_preview.show();
        look_at(QStringLiteral("ImportPreviewDialog"), &import_preview, language, 1, [](int) {});
        import_preview.hide();
        MaterialAdvancedWidget advanced(authorized_);
        // Loaded before the widget is shown, so it is measured with a material's data in it.
        advanced.load_material(authorized_.inventory->list_materials({}).front());
        advanced.show();
        look_at(QStringLiteral("MaterialAdvancedWidget"), &advanced, language, 1, [](int) {});
        advanced.hide();
        look_at_inner_windows(language);
    }
    apply_language(QStringLiteral("es"), false);

    std::printf("%zu triggers; windows visited in %d languages at minimum and default size:\n",
                triggers.size(), LANGUAGE_COUNT);
    for (const QString& name : visited_) {
        std::printf("  %s\n", name.toUtf8().constData());
    }
    for (const QString& name : skipped_) {
        std::printf("  skipped: %s\n", name.toUtf8().constData());
    }
    // Flushed so that the list of visited windows is written out before the failures below.
    std::fflush(stdout);
    EXPECT_GE(visited_.size(), 6u);
    EXPECT_EQ(sidebar_widths.size(), 1u) << "the sidebar changes width with the language";
    // ADD_FAILURE does not end the test, so each distinct fault is reported on its own instead of
    // stopping at the first.
    for (const QString& fault : clipped_) {
        ADD_FAILURE() << "clipped: " << fault.toStdString();
    }
    for (const QString& fault : leftovers_) {
        ADD_FAILURE() << "leftover: " << fault.toStdString();
    }
}

}  // namespace
}  // namespace almacenario

#include "window_walk_test.moc"
