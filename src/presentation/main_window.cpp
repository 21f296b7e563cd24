#include "presentation/main_window.h"

#include "app/constants.h"
#include "application/auth/auth_api.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/auth/user_management_dialog.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/maintenance/data_menu.h"
#include "presentation/page.h"
#include "presentation/startup/headless.h"
#include "presentation/theme/theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");
const QString USERS_TITLE = QStringLiteral("Usuarios y roles");

QPushButton* top_bar_button(const QString& text, QWidget* parent, const QString& tooltip = QString()) {
    auto* button = new QPushButton(text, parent);
    if (!tooltip.isEmpty()) {
        button->setToolTip(tooltip);
    }
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

// The top bar keeps its widgets in one row while they fit. When they do not (a narrow window, long
// translations, wide fonts), the buttons from the maker's links onwards move to a second,
// right-aligned row, so that nothing is clipped and the reading order stays the same.
class TopBar : public QFrame {
public:
    explicit TopBar(QWidget* parent) : QFrame(parent) {
        setObjectName(OBJECT_TOP_BAR);
        rows_ = new QVBoxLayout(this);
        rows_->setContentsMargins(24, 14, 24, 14);
        rows_->setSpacing(0);
        first_ = new QHBoxLayout();
        second_ = new QHBoxLayout();
        rows_->addLayout(first_);
        rows_->addLayout(second_);
    }

    // `heading_width` gives the width the heading needs on its widest page.
    void set_heading(QWidget* heading, std::function<int()> heading_width) {
        heading_ = heading;
        heading_width_ = std::move(heading_width);
    }
    void add_first(QWidget* widget, int spacing_before = 0) {
        first_group_.push_back({widget, spacing_before});
    }
    void add_second(QWidget* widget) { second_group_.push_back({widget, 0}); }

    // Lays the widgets out for the current width.
    void arrange() {
        const bool wrap = width() < single_row_width();
        if (arranged_ && wrap == wrapped_) {
            return;
        }
        arranged_ = true;
        wrapped_ = wrap;
        for (QLayout* row : {static_cast<QLayout*>(first_), static_cast<QLayout*>(second_)}) {
            while (row->count() > 0) {
                delete row->takeAt(0);  // only the layout items: the widgets stay
            }
        }
        first_->addWidget(heading_, 1);
        for (const Entry& entry : first_group_) {
            place(first_, entry);
        }
        if (wrapped_) {
            second_->addStretch(1);
        }
        for (const Entry& entry : second_group_) {
            place(wrapped_ ? second_ : first_, entry);
        }
        rows_->setSpacing(wrapped_ ? 10 : 0);
    }

    bool wrapped() const { return wrapped_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        arrange();
    }
    bool event(QEvent* event) override {
        // A text or font changed somewhere in the bar (a translation, a theme): the row may no longer fit.
        if (event->type() == QEvent::LayoutRequest && arranged_) {
            arrange();
        }
        return QFrame::event(event);
    }

private:
    struct Entry {
        QWidget* widget;
        int spacing_before;
    };

    static void place(QHBoxLayout* row, const Entry& entry) {
        if (entry.spacing_before > 0) {
            row->addSpacing(entry.spacing_before);
        }
        row->addWidget(entry.widget, 0, Qt::AlignRight | Qt::AlignVCenter);
    }

    int single_row_width() const {
        const QMargins margins = rows_->contentsMargins();
        int total =
            margins.left() + margins.right() + std::max(heading_->sizeHint().width(), heading_width_());
        const int spacing = first_->spacing() >= 0 ? first_->spacing() : 6;
        for (const auto* group : {&first_group_, &second_group_}) {
            for (const Entry& entry : *group) {
                if (!entry.widget->isHidden()) {
                    total += spacing + entry.spacing_before + entry.widget->sizeHint().width();
                }
            }
        }
        return total;
    }

    QVBoxLayout* rows_;
    QHBoxLayout* first_;
    QHBoxLayout* second_;
    QWidget* heading_ = nullptr;
    std::function<int()> heading_width_;
    std::vector<Entry> first_group_;
    std::vector<Entry> second_group_;
    bool wrapped_ = false;
    bool arranged_ = false;
};

// The sidebar is as wide in every language: 230 pixels, or what its widest text needs in any of them,
// so switching the language never moves the pages.
class Sidebar : public QFrame {
public:
    explicit Sidebar(QWidget* parent) : QFrame(parent) {}

    QSize sizeHint() const override { return QFrame::sizeHint().expandedTo(QSize(widest(), 0)); }
    QSize minimumSizeHint() const override {
        return QFrame::minimumSizeHint().expandedTo(QSize(widest(), 0));
    }

private:
    int widest() const {
        int needed = LAYOUT.sidebar_width;
        const QMargins margins = layout() != nullptr ? layout()->contentsMargins() : QMargins();
        for (const QAbstractButton* button : findChildren<QAbstractButton*>()) {
            for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = translate_text(button->text(), language.code);
                const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, option.text);
                const QSize size =
                    button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button);
                needed = std::max(needed, size.width() + margins.left() + margins.right());
            }
        }
        for (const QLabel* label : findChildren<QLabel*>()) {
            for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
                const int text =
                    label->fontMetrics().horizontalAdvance(translate_text(label->text(), language.code));
                needed = std::max(needed, text + 2 * label->margin() + margins.left() + margins.right());
            }
        }
        return needed;
    }
};

const std::array<NavigationItem, PAGE_COUNT>& navigation() {
    static const std::array<NavigationItem, PAGE_COUNT> items = {{
        {QStringLiteral("Resumen"), QStringLiteral("Resumen"),
         QStringLiteral("Estado general del almacenario")},
        {QStringLiteral("Artículos"), QStringLiteral("Artículos"),
         QStringLiteral("Consulta, alta y control de existencias")},
        {QStringLiteral("Movimientos"), QStringLiteral("Movimientos"),
         QStringLiteral("Historial auditable de entradas, salidas y ajustes")},
        {QStringLiteral("Ubicaciones"), QStringLiteral("Ubicaciones"),
         QStringLiteral("Estructura jerárquica completamente editable")},
        {QStringLiteral("Categorías y unidades"), QStringLiteral("Categorías y unidades"),
         QStringLiteral("Catálogos configurables del almacenario")},
    }};
    return items;
}

bool open_link(const QString& url, QWidget* parent) {
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    if (!opened && parent != nullptr) {
        QMessageBox::warning(parent, translate_text(QStringLiteral("Abrir enlace")),
                             translate_text(QStringLiteral("No se ha podido abrir el navegador.")));
    }
    return opened;
}

bool open_support_page(QWidget* parent) {
    return open_link(AUTHOR_SUPPORT_URL, parent);
}

bool open_software_catalog(QWidget* parent) {
    return open_link(AUTHOR_SOFTWARE_URL, parent);
}

MainWindow::MainWindow(AppPaths paths, AuthorizedServices services, const std::optional<AuthSession>& session,
                       std::shared_ptr<AuthApi> auth, QWidget* parent)
    : QMainWindow(parent), paths_(std::move(paths)), services_(std::move(services)) {
    if (!session) {
        throw std::invalid_argument("No existe sesión de autenticación.");
    }
    session_ = *session;
    auth_ = auth ? std::move(auth) : services_.auth;

    setWindowTitle(APP_TITLE);
    resize(LAYOUT.window_default_width, LAYOUT.window_default_height);
    setMinimumSize(LAYOUT.window_min_width, LAYOUT.window_min_height);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(build_sidebar());

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(build_top_bar());
    stack_ = new QStackedWidget(central);
    for (int index = 0; index < PAGE_COUNT; ++index) {
        auto* slot = new QWidget(stack_);
        auto* slot_layout = new QVBoxLayout(slot);
        slot_layout->setContentsMargins(0, 0, 0, 0);
        slot_layout->setSpacing(0);
        slots_[static_cast<size_t>(index)] = slot;
        stack_->addWidget(slot);
    }
    column->addWidget(stack_, 1);
    row->addLayout(column, 1);
    setCentralWidget(central);

    build_menus();
    build_shortcuts();
    // A permanent widget, not a message: hovering a menu entry shows its status tip without erasing it.
    database_label_ = new QLabel(
        QStringLiteral("Base de datos: %1").arg(QDir::toNativeSeparators(paths_.database)), statusBar());
    statusBar()->addPermanentWidget(database_label_, 1);

    nav_buttons_[0]->setChecked(true);
    show_page(0);
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::build_sidebar() {
    auto* sidebar = new Sidebar(this);
    sidebar->setObjectName(OBJECT_SIDEBAR);
    sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(16, 22, 16, 18);
    layout->setSpacing(8);

    auto* brand = new QLabel(QStringLiteral("ALMACENARIO"), sidebar);
    brand->setObjectName(OBJECT_BRAND_TITLE);
    auto* brand_subtitle = new QLabel(QStringLiteral("Control de artículos"), sidebar);
    brand_subtitle->setObjectName(OBJECT_BRAND_SUBTITLE);
    layout->addWidget(brand);
    layout->addWidget(brand_subtitle);
    layout->addSpacing(18);

    nav_group_ = new QButtonGroup(this);
    nav_group_->setExclusive(true);
    for (int index = 0; index < PAGE_COUNT; ++index) {
        auto* button = new QPushButton(navigation()[static_cast<size_t>(index)].label, sidebar);
        button->setObjectName(OBJECT_NAV_BUTTON);
        button->setCheckable(true);
        button->setProperty("pageIndex", index);
        button->setCursor(Qt::PointingHandCursor);
        nav_group_->addButton(button, index);
        nav_buttons_[static_cast<size_t>(index)] = button;
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, index] { show_page(index); });
    }
    layout->addStretch(1);
    auto* version = new QLabel(QStringLiteral("Kestrova Almacenario · v%1").arg(PACKAGE_VERSION), sidebar);
    version->setObjectName(OBJECT_BRAND_SUBTITLE);
    layout->addWidget(version);
    return sidebar;
}

QWidget* MainWindow::build_top_bar() {
    auto* bar = new TopBar(this);
    top_bar_ = bar;

    auto* heading = new QWidget(bar);
    auto* heading_layout = new QVBoxLayout(heading);
    heading_layout->setContentsMargins(0, 0, 0, 0);
    heading_layout->setSpacing(2);
    title_ = new QLabel(heading);
    title_->setObjectName(OBJECT_PAGE_TITLE);
    subtitle_ = new QLabel(heading);
    subtitle_->setObjectName(OBJECT_PAGE_SUBTITLE);
    heading_layout->addWidget(title_);
    heading_layout->addWidget(subtitle_);
    // Measured on the widest page, so that switching pages never moves the buttons.
    bar->set_heading(heading, [this] {
        int widest = 0;
        for (const NavigationItem& item : navigation()) {
            widest = std::max({widest, title_->fontMetrics().horizontalAdvance(item.title),
                               subtitle_->fontMetrics().horizontalAdvance(item.subtitle)});
        }
        return widest + 8;
    });

    // The name is the user's own data and stays as typed; the role names are translated.
    user_name_label_ = new QLabel(session_.display_name + QStringLiteral(" ·"), bar);
    user_name_label_->setObjectName(OBJECT_PAGE_SUBTITLE);
    user_name_label_->setProperty(USER_DATA_PROPERTY, true);
    bar->add_first(user_name_label_);
    session_label_ = new QLabel(session_.roles.join(QStringLiteral(", ")), bar);
    session_label_->setObjectName(OBJECT_PAGE_SUBTITLE);
    bar->add_first(session_label_);

    auto* theme_button = top_bar_button(QStringLiteral("Tema"), bar);
    auto* theme_menu = new QMenu(theme_button);
    auto* theme_group = new QActionGroup(theme_menu);
    theme_group->setExclusive(true);
    const QString current_theme = saved_theme();
    for (const auto& [name, text] :
         {std::pair{THEME_DARK, QStringLiteral("Oscuro")}, std::pair{THEME_LIGHT, QStringLiteral("Claro")}}) {
        QAction* action = theme_menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(name == current_theme);
        action->setData(name);
        theme_group->addAction(action);
        theme_actions_[name] = action;
        connect(action, &QAction::triggered, this, [this, name = name] { change_theme(name); });
    }
    theme_button->setMenu(theme_menu);
    bar->add_first(theme_button, 8);

    auto* language_button = top_bar_button(QStringLiteral("Idioma"), bar);
    auto* language_menu = new QMenu(language_button);
    auto* language_group = new QActionGroup(language_menu);
    language_group->setExclusive(true);
    const QString language = current_language();
    for (const InterfaceLanguage& entry : interface_languages()) {
        QAction* action = language_menu->addAction(entry.native_name);
        action->setCheckable(true);
        action->setChecked(entry.code == language);
        action->setData(entry.code);
        language_group->addAction(action);
        language_actions_[entry.code] = action;
        connect(action, &QAction::triggered, this, [this, code = entry.code] { change_language(code); });
    }
    language_button->setMenu(language_menu);
    bar->add_first(language_button);

    support_button_ = top_bar_button(QStringLiteral("Apoyar al autor"), bar,
                                     QStringLiteral("Apoya el desarrollo de Almacenario"));
    connect(support_button_, &QPushButton::clicked, this, [this] { open_support_page(this); });
    bar->add_second(support_button_);
    software_button_ = top_bar_button(QStringLiteral("Otros programas"), bar,
                                      QStringLiteral("Descubre otros programas de Kestrova"));
    connect(software_button_, &QPushButton::clicked, this, [this] { open_software_catalog(this); });
    bar->add_second(software_button_);

    password_button_ = top_bar_button(QStringLiteral("Cambiar contraseña"), bar);
    connect(password_button_, &QPushButton::clicked, this, &MainWindow::change_current_password);
    bar->add_second(password_button_);

    users_button_ = top_bar_button(QStringLiteral("Usuarios y roles"), bar);
    users_button_->setVisible(session_.has_permission(PERM_USERS_MANAGE));
    connect(users_button_, &QPushButton::clicked, this, &MainWindow::manage_users);
    bar->add_second(users_button_);

    close_button_ =
        top_bar_button(QStringLiteral("Cerrar aplicación"), bar, QStringLiteral("Cerrar Almacenario"));
    connect(close_button_, &QPushButton::clicked, this, &QWidget::close);
    bar->add_second(close_button_);
    bar->arrange();
    return bar;
}

void MainWindow::build_menus() {
    QMenu* file_menu = menuBar()->addMenu(QStringLiteral("&Archivo"));
    add_data_actions(file_menu, *this);
    file_menu->addSeparator();
    QAction* quit = file_menu->addAction(QStringLiteral("Cerrar aplicación"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::build_shortcuts() {
    refresh_action_ = new QAction(QStringLiteral("Actualizar"), this);
    refresh_action_->setShortcuts(QKeySequence::Refresh);
    refresh_action_->setShortcutContext(Qt::WindowShortcut);
    connect(refresh_action_, &QAction::triggered, this, &MainWindow::refresh_current_page);
    addAction(refresh_action_);
}

void MainWindow::install_page(int index, Page* page) {
    if (index < 0 || index >= PAGE_COUNT) {
        throw std::out_of_range(QStringLiteral("Página no válida: %1").arg(index).toStdString());
    }
    if (page == nullptr) {
        throw std::invalid_argument("install_page needs a page");
    }
    const auto slot_index = static_cast<size_t>(index);
    if (Page* previous = pages_[slot_index]) {
        for (QAction* action : previous->window_actions()) {
            removeAction(action);
        }
        delete previous;
    }
    pages_[slot_index] = page;
    slots_[slot_index]->layout()->addWidget(page);
    connect(page, &Page::changed, this, &MainWindow::refresh_dependent_pages);
    for (QAction* action : page->window_actions()) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    if (stack_->currentIndex() == index) {
        page->refresh();
    }
}

Page* MainWindow::page(int index) const {
    return index >= 0 && index < PAGE_COUNT ? pages_[static_cast<size_t>(index)] : nullptr;
}

int MainWindow::page_count() const {
    return stack_->count();
}

int MainWindow::current_page_index() const {
    return stack_->currentIndex();
}

bool MainWindow::top_bar_wrapped() const {
    return top_bar_->wrapped();
}

QWidget* MainWindow::page_slot(int index) const {
    return index >= 0 && index < PAGE_COUNT ? slots_[static_cast<size_t>(index)] : nullptr;
}

QPushButton* MainWindow::navigation_button(int index) const {
    return index >= 0 && index < PAGE_COUNT ? nav_buttons_[static_cast<size_t>(index)] : nullptr;
}

QAction* MainWindow::theme_action(const QString& name) const {
    const auto found = theme_actions_.find(name);
    return found == theme_actions_.end() ? nullptr : found->second;
}

QAction* MainWindow::language_action(const QString& code) const {
    const auto found = language_actions_.find(code);
    return found == language_actions_.end() ? nullptr : found->second;
}

void MainWindow::show_page(int index) {
    if (index < 0 || index >= PAGE_COUNT) {
        throw std::out_of_range(QStringLiteral("Página no válida: %1").arg(index).toStdString());
    }
    stack_->setCurrentIndex(index);
    const NavigationItem& item = navigation()[static_cast<size_t>(index)];
    title_->setText(item.title);
    subtitle_->setText(item.subtitle);
    nav_buttons_[static_cast<size_t>(index)]->setChecked(true);
    refresh_current_page();
}

void MainWindow::refresh_current_page() {
    if (Page* current = page(stack_->currentIndex())) {
        current->refresh();
    }
}

void MainWindow::refresh_dependent_pages() {
    refresh_current_page();
}

void MainWindow::refresh_all_pages() {
    for (Page* each : pages_) {
        if (each != nullptr) {
            each->refresh();
        }
    }
}

void MainWindow::change_language(const QString& code) {
    const QString applied = apply_language(code, true);
    for (const InterfaceLanguage& entry : interface_languages()) {
        if (QAction* action = language_action(entry.code)) {
            action->setChecked(entry.code == applied);
            action->setText(entry.native_name);
        }
    }
}

void MainWindow::change_theme(const QString& name) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return;
    }
    const QString applied = apply_theme(*application, name, true);
    if (QAction* action = theme_action(applied)) {
        action->setChecked(true);
    }
}

void MainWindow::change_current_password() {
    if (!auth_ || session_.user_id == 0) {
        return;
    }
    User user;
    if (!report_errors(this, [&] { user = auth_->current_user(session_); })) {
        return;
    }
    ChangePasswordDialog dialog(*auth_, user, this);
    dialog.exec();
}

void MainWindow::manage_users() {
    if (!auth_) {
        return;
    }
    if (!session_.has_permission(PERM_USERS_MANAGE)) {
        QMessageBox::warning(this, USERS_TITLE,
                             QStringLiteral("No tienes permisos para administrar usuarios."));
        return;
    }
    std::unique_ptr<UserManagementDialog> dialog;
    if (report_errors(this,
                      [&] { dialog = std::make_unique<UserManagementDialog>(*auth_, session_, this); })) {
        dialog->exec();
    }
}

void MainWindow::close_without_confirmation() {
    confirm_on_close_ = false;
    close();
    confirm_on_close_ = true;
}

bool MainWindow::confirm_close() {
    if (!confirm_on_close_ || headless_platform()) {
        return true;
    }
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Cerrar aplicación"));
    box.setIcon(QMessageBox::Question);
    box.setText(QStringLiteral("¿Deseas cerrar Almacenario?"));
    box.setInformativeText(QStringLiteral("Aceptar cerrará la aplicación. Cancelar volverá a Almacenario."));
    QPushButton* accept = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == accept;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (confirm_close()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace almacenario
