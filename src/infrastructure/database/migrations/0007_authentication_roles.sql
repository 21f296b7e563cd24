-- Permissions and roles.

CREATE TABLE auth_permissions (
    code  TEXT NOT NULL PRIMARY KEY,
    label TEXT NOT NULL
);

CREATE TABLE auth_roles (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    description TEXT    NOT NULL DEFAULT '',
    is_system   INTEGER NOT NULL DEFAULT 0 CHECK (is_system IN (0, 1)),
    created_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE auth_role_permissions (
    role_id         INTEGER NOT NULL REFERENCES auth_roles (id) ON DELETE CASCADE ON UPDATE CASCADE,
    permission_code TEXT    NOT NULL REFERENCES auth_permissions (code) ON DELETE CASCADE ON UPDATE CASCADE,
    PRIMARY KEY (role_id, permission_code)
);

-- User accounts and their roles.

CREATE TABLE auth_users (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    username            TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    display_name        TEXT    NOT NULL DEFAULT '',
    password_hash       TEXT    NOT NULL,
    password_salt       TEXT    NOT NULL,
    password_iterations INTEGER NOT NULL CHECK (password_iterations >= 100000),
    active              INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at          TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at          TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    password_changed_at TEXT,
    last_login_at       TEXT
);

CREATE TABLE auth_user_roles (
    user_id INTEGER NOT NULL REFERENCES auth_users (id) ON DELETE CASCADE ON UPDATE CASCADE,
    role_id INTEGER NOT NULL REFERENCES auth_roles (id) ON DELETE CASCADE ON UPDATE CASCADE,
    PRIMARY KEY (user_id, role_id)
);

-- Login and account audit.

CREATE TABLE auth_audit (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id    INTEGER          REFERENCES auth_users (id) ON DELETE CASCADE ON UPDATE CASCADE,
    username   TEXT    NOT NULL DEFAULT '',
    action     TEXT    NOT NULL,
    success    INTEGER NOT NULL CHECK (success IN (0, 1)),
    details    TEXT    NOT NULL DEFAULT '',
    created_at TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_auth_users_active_username
    ON auth_users (active, username);

CREATE INDEX idx_auth_audit_created
    ON auth_audit (created_at DESC, id DESC);

CREATE INDEX idx_auth_audit_user_id
    ON auth_audit (user_id);

UPDATE app_settings
   SET value      = '7',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
