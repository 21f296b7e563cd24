/*
 * Applies the account rules in front of the gateway, which receives passwords only as hashes. A
 * login turns the stored account into a session holding the combined permissions of its roles, and
 * the administration methods test that session before they use the store. The session is a
 * snapshot, so later role changes do not alter one already issued. Changes to accounts also pass a
 * guard that keeps at least one active administrator.
 */
#include "application/auth/auth_service.h"

#include "application/auth/auth_settings.h"
#include "domain/errors.h"

#include <algorithm>
#include <stdexcept>

namespace almacenario {
namespace {

const QString LOGIN_FAILED = QStringLiteral("Usuario o contraseña incorrectos.");
const QString USER_MISSING = QStringLiteral("El usuario no existe.");
const QString NO_ROLE = QStringLiteral("Asigna al menos un rol al usuario.");

// Both limits are in code points. A user name over its limit is refused, while a display name is
// shortened.
constexpr qsizetype USERNAME_MAX = 80;
constexpr qsizetype DISPLAY_NAME_MAX = 120;

// Trimming comes first, so " ana " is accepted as "ana", but "ana maria" is refused for its inner
// space.
QString _clean_username(const QString& value) {
    const QString username = value.trimmed();
    if (username.isEmpty()) {
        throw ValidationError(QStringLiteral("El nombre de usuario es obligatorio."));
    }
    if (code_point_length(username) > USERNAME_MAX) {
        throw ValidationError(QStringLiteral("El nombre de usuario no puede superar 80 caracteres."));
    }
    if (std::any_of(username.begin(), username.end(), [](QChar c) { return c.isSpace(); })) {
        throw ValidationError(QStringLiteral("El nombre de usuario no puede contener espacios."));
    }
    return username;
}

// Accepts an empty result; authenticate then shows the user name in its place.
QString _clean_display_name(const QString& value) {
    return cut_to_code_points(value.trimmed(), DISPLAY_NAME_MAX);
}

// Keeps the first occurrence and the given order: {3, 1, 3} becomes {3, 1}. The linear search
// suits the short role lists of one user.
std::vector<Id> _distinct(const std::vector<Id>& ids) {
    std::vector<Id> result;
    for (Id id : ids) {
        if (std::find(result.begin(), result.end(), id) == result.end()) {
            result.push_back(id);
        }
    }
    return result;
}

// Changes A to Z only, by adding 32: 'D' (68) becomes 'd' (100), and accented letters stay as they
// are.
char16_t _ascii_lower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The store compares role names without regard to ASCII case only (SQLite NOCASE); so does this
// side, so that both agree on who is an administrator. Unicode-aware comparison would not do:
// it takes "Adminiſtrador" (long s) for the administrator role, which the store does not.
bool _is_admin_role_name(const QString& name) {
    // Equal sizes let the loop index both strings with the same i.
    if (name.size() != ADMIN_ROLE_NAME.size()) {
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (_ascii_lower(name.at(i).unicode()) != _ascii_lower(ADMIN_ROLE_NAME.at(i).unicode())) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The initial password is read once and kept, so account creation, the login flag and the refusal
// to reuse it all compare with the same value.
AuthService::AuthService(std::shared_ptr<AuthGateway> gateway, AuthServiceOptions options)
    : gateway_(std::move(gateway)),
      hasher_(options.hash_iterations),
      bootstrap_password_(bootstrap_admin_password()) {
    if (!gateway_) {
        throw std::invalid_argument("AuthService needs a gateway");
    }
}

void AuthService::ensure_defaults() {
    // Passed as a callback so that an ordinary start does not pay for the slow hash. It captures
    // this, so it must not be kept beyond the life of the service.
    gateway_->ensure_defaults([this] { return hasher_.hash_password(bootstrap_password_); });
}

AuthSession AuthService::authenticate(const QString& username, const QString& password) {
    const QString name = username.trimmed();
    // Blank input fails before the store is asked and leaves no audit entry. The password is not
    // trimmed, since spaces may belong to it.
    if (name.isEmpty() || password.isEmpty()) {
        throw AuthenticationError(LOGIN_FAILED);
    }
    const std::optional<AuthRecord> record = gateway_->authenticate_record(name);
    if (!record || !record->active) {
        // Spend the same work as a real check, so the time taken does not tell whether the account exists.
        static const QByteArray unused_salt(PasswordHasher::SALT_BYTES, '\0');
        PasswordHasher::derive(password.toUtf8(), unused_salt, hasher_.iterations(),
                               PasswordHasher::HASH_BYTES);
        // A disabled account is audited like a missing one: with id 0 and the name as typed.
        gateway_->mark_login(0, name, false);
        throw AuthenticationError(LOGIN_FAILED);
    }
    if (!PasswordHasher::verify(password, record->password)) {
        gateway_->mark_login(record->id, name, false);
        throw AuthenticationError(LOGIN_FAILED);
    }

    // The login record carries no roles, so the full account is loaded once the password has
    // matched.
    const User user = gateway_->get_user(record->id);
    AuthSession session;
    session.user_id = user.id;
    session.username = user.username;
    session.display_name = user.display_name.isEmpty() ? user.username : user.display_name;
    session.roles = user.role_names();
    // The set merges repeats: a user with both Operador and Consulta gets inventory.view once,
    // plus stock.manage.
    for (const Role& role : user.roles) {
        session.permissions.insert(role.permissions.begin(), role.permissions.end());
    }
    // The password has already been verified here, so equality means the account still uses the
    // initial one. This holds for any account, not just the bootstrap administrator.
    session.must_change_password = password == bootstrap_password_;
    // Recorded last, so a failure while loading the account is not audited as a successful login.
    gateway_->mark_login(user.id, user.username, true);
    return session;
}

AuthSession AuthService::system_session(SystemSessionPurpose purpose) const {
    // Without a default case, compilers that check enum switches can point here when a purpose is
    // added.
    switch (purpose) {
        case SystemSessionPurpose::SmokeTest:
            break;
    }
    // must_change_password keeps its default of false, so authorize_services does not refuse this
    // session on that ground.
    AuthSession session;
    session.user_id = 0;
    session.username = QStringLiteral("__test__");
    session.display_name = QStringLiteral("Pruebas");
    session.roles = QStringList{ADMIN_ROLE_NAME};
    session.permissions = ALL_PERMISSIONS;
    return session;
}

// Looks only at the codes held in the session; the store is not asked.
void AuthService::require(const AuthSession& session, const QString& permission) const {
    if (!session.has_permission(permission)) {
        throw PermissionDeniedError(PERMISSION_DENIED_MESSAGE);
    }
}

User AuthService::current_user(const AuthSession& session) {
    if (session.user_id <= 0) {
        throw NotFoundError(USER_MISSING);
    }
    return gateway_->get_user(session.user_id);
}

std::vector<Role> AuthService::list_roles(const AuthSession& actor) {
    require(actor, PERM_USERS_MANAGE);
    return gateway_->list_roles();
}

std::vector<User> AuthService::list_users(const AuthSession& actor) {
    require(actor, PERM_USERS_MANAGE);
    return gateway_->list_users();
}

User AuthService::create_user(const AuthSession& actor, const NewUser& user) {
    require(actor, PERM_USERS_MANAGE);
    NewUserRecord record;
    record.username = _clean_username(user.username);
    record.display_name = _clean_display_name(user.display_name);
    record.role_ids = _distinct(user.role_ids);
    if (record.role_ids.empty()) {
        throw ValidationError(NO_ROLE);
    }
    // Hashing comes after the checks on name and roles, so a request that fails them does not cost
    // a key derivation.
    record.password = hasher_.hash_password(user.password);
    return gateway_->create_user(record);
}

User AuthService::update_user(const AuthSession& actor, Id user_id, const UserUpdate& update) {
    require(actor, PERM_USERS_MANAGE);
    // Throws for an unknown id and supplies the present active flag, which the guard below
    // compares with the requested one.
    const User current = gateway_->get_user(user_id);
    UserUpdate cleaned = update;
    cleaned.role_ids = _distinct(update.role_ids);
    if (cleaned.role_ids.empty()) {
        throw ValidationError(NO_ROLE);
    }
    if (gateway_->user_has_admin_role(user_id)) {
        std::vector<Id> admin_role_ids;
        // Administrator role ids are looked up by name, because the update carries only ids.
        for (const Role& role : gateway_->list_roles()) {
            if (_is_admin_role_name(role.name)) {
                admin_role_ids.push_back(role.id);
            }
        }
        const bool keeps_admin_role =
            std::any_of(cleaned.role_ids.begin(), cleaned.role_ids.end(), [&](Id id) {
                return std::find(admin_role_ids.begin(), admin_role_ids.end(), id) != admin_role_ids.end();
            });
        const bool disables = current.active && !cleaned.active;
        // The count is taken before the change. With one active administrator left, removing the
        // role or disabling that account throws; with two, it goes ahead.
        if ((!keeps_admin_role || disables) && gateway_->count_active_admins() <= 1) {
            throw ConflictError(QStringLiteral("Debe existir al menos un administrador activo."));
        }
    }
    // The names are cleaned after the guard, so a conflict is reported before a bad name. Nothing
    // is written until all checks have passed.
    cleaned.username = _clean_username(update.username);
    cleaned.display_name = _clean_display_name(update.display_name);
    return gateway_->update_user(user_id, cleaned);
}

void AuthService::delete_user(const AuthSession& actor, Id user_id) {
    require(actor, PERM_USERS_MANAGE);
    if (user_id == actor.user_id) {
        throw ConflictError(QStringLiteral("No puedes eliminar el usuario con el que has iniciado sesión."));
    }
    // Called for its exception, so an unknown id is reported as missing before the administrator
    // count matters.
    gateway_->get_user(user_id);
    if (gateway_->user_has_admin_role(user_id) && gateway_->count_active_admins() <= 1) {
        throw ConflictError(QStringLiteral("No se puede eliminar el último administrador activo."));
    }
    gateway_->delete_user(user_id);
}

// Takes no session: knowing the current password stands in for a permission. It is verified first,
// so faults in the new password are reported only to someone who knows the old one.
void AuthService::change_password(Id user_id, const QString& current_password, const QString& new_password) {
    const PasswordHash stored = gateway_->get_password_record(user_id);
    if (!PasswordHasher::verify(current_password, stored)) {
        throw AuthenticationError(QStringLiteral("Contraseña actual incorrecta."));
    }
    PasswordHasher::validate_new(new_password);
    // The initial password is public: keeping it would leave the account flagged at every login.
    if (new_password == bootstrap_password_) {
        throw ValidationError(QStringLiteral("La contraseña nueva no puede ser la contraseña inicial."));
    }
    // The new hash uses the iteration count this service was built with, whatever count the old
    // one had.
    gateway_->update_password(user_id, hasher_.hash_password(new_password));
}

}  // namespace almacenario
