-- Catalogue: categories, units of measure and the location tree.

CREATE TABLE categories (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    description TEXT    NOT NULL DEFAULT '',
    active      INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE units (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    name           TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    symbol         TEXT    NOT NULL DEFAULT '',
    allow_decimals INTEGER NOT NULL DEFAULT 0 CHECK (allow_decimals IN (0, 1)),
    active         INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at     TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at     TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE locations (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    parent_id     INTEGER          REFERENCES locations (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    code          TEXT             COLLATE NOCASE UNIQUE,
    name          TEXT    NOT NULL,
    location_type TEXT    NOT NULL DEFAULT '',
    description   TEXT    NOT NULL DEFAULT '',
    active        INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at    TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at    TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE (parent_id, name)
);

-- Articles and their total stock.

CREATE TABLE materials (
    id                     INTEGER PRIMARY KEY AUTOINCREMENT,
    sku                    TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    name                   TEXT    NOT NULL,
    description            TEXT    NOT NULL DEFAULT '',
    category_id            INTEGER          REFERENCES categories (id) ON DELETE SET NULL ON UPDATE CASCADE,
    unit_id                INTEGER NOT NULL REFERENCES units (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    location_id            INTEGER          REFERENCES locations (id) ON DELETE SET NULL ON UPDATE CASCADE,
    brand                  TEXT    NOT NULL DEFAULT '',
    manufacturer_reference TEXT    NOT NULL DEFAULT '',
    barcode                TEXT             COLLATE NOCASE UNIQUE,
    minimum_stock          REAL    NOT NULL DEFAULT 0 CHECK (minimum_stock >= 0),
    active                 INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at             TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at             TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE stock_balances (
    material_id INTEGER PRIMARY KEY REFERENCES materials (id) ON DELETE CASCADE ON UPDATE CASCADE,
    quantity    REAL    NOT NULL DEFAULT 0 CHECK (quantity >= 0),
    updated_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- Immutable stock ledger.

CREATE TABLE movements (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    material_id   INTEGER NOT NULL REFERENCES materials (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    movement_type TEXT    NOT NULL CHECK (movement_type IN ('entrada', 'salida', 'ajuste')),
    delta         REAL    NOT NULL CHECK (delta <> 0),
    reference     TEXT    NOT NULL DEFAULT '',
    notes         TEXT    NOT NULL DEFAULT '',
    created_at    TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    CHECK (   (movement_type = 'entrada' AND delta > 0)
           OR (movement_type = 'salida'  AND delta < 0)
           OR  movement_type = 'ajuste')
);

-- Key/value settings kept in the database.

CREATE TABLE app_settings (
    key        TEXT NOT NULL PRIMARY KEY,
    value      TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- Indexes.

CREATE UNIQUE INDEX uq_locations_root_name
    ON locations (name)
    WHERE parent_id IS NULL;

CREATE INDEX idx_materials_name
    ON materials (name COLLATE NOCASE);

CREATE INDEX idx_materials_category
    ON materials (category_id);

CREATE INDEX idx_materials_location
    ON materials (location_id);

CREATE INDEX idx_movements_material_created
    ON movements (material_id, created_at DESC);

-- Every article has exactly one total balance row.

CREATE TRIGGER trg_materials_create_balance
AFTER INSERT ON materials
BEGIN
    INSERT INTO stock_balances (material_id, quantity)
    VALUES (NEW.id, 0);
END;

-- Total stock may never go negative; quantities within 1e-9 count as equal
-- and a balance that lands within 1e-9 of zero is stored as exactly zero.

CREATE TRIGGER trg_movements_no_negative_stock
BEFORE INSERT ON movements
WHEN COALESCE((SELECT quantity
                 FROM stock_balances
                WHERE material_id = NEW.material_id), 0) + NEW.delta < -0.000000001
BEGIN
    SELECT RAISE(ABORT, 'stock_insuficiente');
END;

CREATE TRIGGER trg_movements_apply_stock
AFTER INSERT ON movements
BEGIN
    UPDATE stock_balances
       SET quantity   = CASE WHEN abs(quantity + NEW.delta) <= 0.000000001 THEN 0
                             ELSE quantity + NEW.delta
                        END,
           updated_at = CURRENT_TIMESTAMP
     WHERE material_id = NEW.material_id;
END;

-- Movements are append-only.

CREATE TRIGGER trg_movements_immutable_update
BEFORE UPDATE ON movements
BEGIN
    SELECT RAISE(ABORT, 'movimientos_inmutables');
END;

CREATE TRIGGER trg_movements_immutable_delete
BEFORE DELETE ON movements
BEGIN
    SELECT RAISE(ABORT, 'movimientos_inmutables');
END;

-- Seed rows.

INSERT INTO units (name, symbol, allow_decimals)
VALUES ('Unidad', 'ud', 0);

INSERT INTO app_settings (key, value)
VALUES ('database_schema', '1');
