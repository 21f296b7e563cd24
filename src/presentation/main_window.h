#pragma once

#include "app/app_paths.h"
#include "application/auth/auth_session.h"
#include "application/authorization/authorized_services.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace almacenario {

class AuthApi;
class Page;
class TopBar;

// The maker's web pages, fixed when the program is built.
#ifndef ALMACENARIO_AUTHOR_SUPPORT_URL
#define ALMACENARIO_AUTHOR_SUPPORT_URL "https://kestrova.com/apoyar"
#endif
#ifndef ALMACENARIO_AUTHOR_SOFTWARE_URL
#define ALMACENARIO_AUTHOR_SOFTWARE_URL "https://kestrova.com/programas"
#endif
inline const QString AUTHOR_SUPPORT_URL = QStringLiteral(ALMACENARIO_AUTHOR_SUPPORT_URL);
inline const QString AUTHOR_SOFTWARE_URL = QStringLiteral(ALMACENARIO_AUTHOR_SOFTWARE_URL);

struct NavigationItem {
    QString label;
    QString title;
    QString subtitle;
};

inline constexpr int PAGE_COUNT = 5;
// The position in the list is the page index.
const std::array<NavigationItem, PAGE_COUNT>& navigation();

// Opens an address in the system browser; when that fails and a parent is given, says so.
bool open_link(const QString& url, QWidget* parent);
bool open_support_page(QWidget* parent = nullptr);
bool open_software_catalog(QWidget* parent = nullptr);

// The application's only top-level window after the login: sidebar navigation over five page slots,
// a top bar with the session and the global buttons, the file menu and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // std::invalid_argument "No existe sesión de autenticación." without a session. Without an
    // account service the proxy's own is used.
    MainWindow(AppPaths paths, AuthorizedServices services, const std::optional<AuthSession>& session,
               std::shared_ptr<AuthApi> auth = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Puts `page` into slot `index` (replacing and deleting a page already there) and takes ownership.
    void install_page(int index, Page* page);
    Page* page(int index) const;
    int page_count() const;
    int current_page_index() const;

    // std::out_of_range "Página no válida: {index}" outside 0 to 4.
    void show_page(int index);
    void refresh_current_page();
    // Only the page shown: a hidden page is refreshed when it is shown next.
    void refresh_dependent_pages();
    void refresh_all_pages();

    // Closes without asking, for a run that nobody watches (the smoke test).
    void close_without_confirmation();

    void change_language(const QString& code);
    void change_theme(const QString& name);
    void change_current_password();
    void manage_users();

    const AppPaths& paths() const { return paths_; }
    const AuthorizedServices& services() const { return services_; }
    const AuthSession& session() const { return session_; }

    // For tests and the stylesheet's object names.
    QPushButton* navigation_button(int index) const;
    QLabel* title_label() const { return title_; }
    QLabel* subtitle_label() const { return subtitle_; }
    // The user's display name, then the role names of the session.
    QLabel* user_name_label() const { return user_name_label_; }
    QLabel* session_label() const { return session_label_; }
    QPushButton* users_button() const { return users_button_; }
    QPushButton* password_button() const { return password_button_; }
    QPushButton* close_button() const { return close_button_; }
    QPushButton* support_button() const { return support_button_; }
    QPushButton* software_button() const { return software_button_; }
    QAction* theme_action(const QString& name) const;
    QAction* language_action(const QString& code) const;
    QAction* refresh_action() const { return refresh_action_; }
    QLabel* database_label() const { return database_label_; }
    QWidget* page_slot(int index) const;
    // Whether the top bar needed a second row of buttons at the current width.
    bool top_bar_wrapped() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_sidebar();
    QWidget* build_top_bar();
    void build_menus();
    void build_shortcuts();
    bool confirm_close();

    AppPaths paths_;
    AuthorizedServices services_;
    AuthSession session_;
    std::shared_ptr<AuthApi> auth_;

    std::array<Page*, PAGE_COUNT> pages_{};
    std::array<QWidget*, PAGE_COUNT> slots_{};
    std::array<QPushButton*, PAGE_COUNT> nav_buttons_{};
    std::map<QString, QAction*> theme_actions_;
    std::map<QString, QAction*> language_actions_;

    TopBar* top_bar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QButtonGroup* nav_group_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* user_name_label_ = nullptr;
    QLabel* session_label_ = nullptr;
    QPushButton* support_button_ = nullptr;
    QPushButton* software_button_ = nullptr;
    QPushButton* password_button_ = nullptr;
    QPushButton* users_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QAction* refresh_action_ = nullptr;
    QLabel* database_label_ = nullptr;
    bool confirm_on_close_ = true;
};

}  // namespace almacenario
