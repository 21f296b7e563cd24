-- Category tree.

ALTER TABLE categories ADD COLUMN parent_id INTEGER DEFAULT NULL
    REFERENCES categories (id) ON DELETE RESTRICT ON UPDATE CASCADE;

CREATE INDEX idx_categories_parent
    ON categories (parent_id);

-- Location whose per-location balance a movement changes.

ALTER TABLE movements ADD COLUMN location_id INTEGER DEFAULT NULL
    REFERENCES locations (id) ON DELETE SET NULL ON UPDATE CASCADE;

CREATE INDEX idx_movements_location
    ON movements (location_id);

-- Foreign-key and ledger lookups on the catalogue tables.

CREATE INDEX idx_materials_unit_id
    ON materials (unit_id);

CREATE INDEX idx_movements_material_id_id
    ON movements (material_id, id);

-- Tags.

CREATE TABLE tags (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    name       TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    active     INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE material_tags (
    material_id INTEGER NOT NULL REFERENCES materials (id) ON DELETE CASCADE ON UPDATE CASCADE,
    tag_id      INTEGER NOT NULL REFERENCES tags (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    created_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (material_id, tag_id)
);

CREATE INDEX idx_material_tags_tag
    ON material_tags (tag_id);

-- Suppliers and their links to articles.

CREATE TABLE suppliers (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    name         TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    contact_name TEXT    NOT NULL DEFAULT '',
    phone        TEXT    NOT NULL DEFAULT '',
    email        TEXT    NOT NULL DEFAULT '',
    website      TEXT    NOT NULL DEFAULT '',
    address      TEXT    NOT NULL DEFAULT '',
    notes        TEXT    NOT NULL DEFAULT '',
    active       INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at   TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at   TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE material_suppliers (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    material_id        INTEGER NOT NULL REFERENCES materials (id) ON DELETE CASCADE ON UPDATE CASCADE,
    supplier_id        INTEGER NOT NULL REFERENCES suppliers (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    supplier_reference TEXT    NOT NULL DEFAULT '',
    preferred          INTEGER NOT NULL DEFAULT 0 CHECK (preferred IN (0, 1)),
    created_at         TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at         TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE (material_id, supplier_id)
);

CREATE INDEX idx_material_suppliers_supplier
    ON material_suppliers (supplier_id);

CREATE UNIQUE INDEX uq_material_preferred_supplier
    ON material_suppliers (material_id)
    WHERE preferred = 1;

-- Append-only purchase-price history.

CREATE TABLE supplier_price_history (
    id                   INTEGER PRIMARY KEY AUTOINCREMENT,
    material_supplier_id INTEGER NOT NULL REFERENCES material_suppliers (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    net_cents            INTEGER NOT NULL CHECK (net_cents >= 0),
    gross_cents          INTEGER NOT NULL CHECK (gross_cents >= 0),
    vat_basis_points     INTEGER NOT NULL DEFAULT 2100 CHECK (vat_basis_points >= 0 AND vat_basis_points <= 10000),
    input_mode           TEXT    NOT NULL DEFAULT 'net' CHECK (input_mode IN ('net', 'gross')),
    note                 TEXT    NOT NULL DEFAULT '',
    recorded_at          TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_supplier_price_history_link_date
    ON supplier_price_history (material_supplier_id, recorded_at DESC, id DESC);

CREATE TRIGGER trg_supplier_price_history_immutable_update
BEFORE UPDATE ON supplier_price_history
BEGIN
    SELECT RAISE(ABORT, 'historial_precios_inmutable');
END;

CREATE TRIGGER trg_supplier_price_history_immutable_delete
BEFORE DELETE ON supplier_price_history
BEGIN
    SELECT RAISE(ABORT, 'historial_precios_inmutable');
END;

-- Sales tariffs and sale prices.

CREATE TABLE sales_tariffs (
    code       TEXT    NOT NULL PRIMARY KEY,
    name       TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    sort_order INTEGER NOT NULL DEFAULT 0,
    active     INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1))
);

INSERT INTO sales_tariffs (code, name, sort_order)
VALUES ('mayorista',  'Mayorista',  10),
       ('minorista',  'Minorista',  20),
       ('particular', 'Particular', 30);

CREATE TABLE material_sales_prices (
    material_id      INTEGER NOT NULL REFERENCES materials (id) ON DELETE CASCADE ON UPDATE CASCADE,
    tariff_code      TEXT    NOT NULL REFERENCES sales_tariffs (code) ON DELETE RESTRICT ON UPDATE CASCADE,
    net_cents        INTEGER NOT NULL CHECK (net_cents >= 0),
    gross_cents      INTEGER NOT NULL CHECK (gross_cents >= 0),
    vat_basis_points INTEGER NOT NULL DEFAULT 2100 CHECK (vat_basis_points >= 0 AND vat_basis_points <= 10000),
    input_mode       TEXT    NOT NULL DEFAULT 'net' CHECK (input_mode IN ('net', 'gross')),
    updated_at       TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (material_id, tariff_code)
);

-- Customer types.

CREATE TABLE customer_types (
    id                    INTEGER PRIMARY KEY AUTOINCREMENT,
    name                  TEXT    NOT NULL COLLATE NOCASE UNIQUE,
    tariff_code           TEXT    NOT NULL REFERENCES sales_tariffs (code) ON DELETE RESTRICT ON UPDATE CASCADE,
    discount_basis_points INTEGER NOT NULL DEFAULT 0 CHECK (discount_basis_points >= 0 AND discount_basis_points <= 10000),
    active                INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    created_at            TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at            TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

INSERT INTO customer_types (name, tariff_code, discount_basis_points)
VALUES ('Mayorista',  'mayorista',  0),
       ('Minorista',  'minorista',  0),
       ('Particular', 'particular', 0);

-- Stock per location, seeded from the usual location of each article.

CREATE TABLE material_location_balances (
    material_id INTEGER NOT NULL REFERENCES materials (id) ON DELETE CASCADE ON UPDATE CASCADE,
    location_id INTEGER NOT NULL REFERENCES locations (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    quantity    REAL    NOT NULL DEFAULT 0 CHECK (quantity >= 0),
    updated_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (material_id, location_id)
);

CREATE INDEX idx_material_location_balances_location_id
    ON material_location_balances (location_id);

INSERT INTO material_location_balances (material_id, location_id, quantity)
SELECT m.id, m.location_id, b.quantity
  FROM materials AS m
  JOIN stock_balances AS b ON b.material_id = m.id
 WHERE m.location_id IS NOT NULL
   AND b.quantity > 0.000000001
 ORDER BY m.id;

-- Stock at a location may never go negative; a balance that lands within
-- 1e-9 of zero is stored as exactly zero.

CREATE TRIGGER trg_movements_location_no_negative
BEFORE INSERT ON movements
WHEN NEW.location_id IS NOT NULL
 AND NEW.delta < 0
 AND COALESCE((SELECT quantity
                 FROM material_location_balances
                WHERE material_id = NEW.material_id
                  AND location_id = NEW.location_id), 0) + NEW.delta < -0.000000001
BEGIN
    SELECT RAISE(ABORT, 'stock_ubicacion_insuficiente');
END;

CREATE TRIGGER trg_movements_apply_location_stock
AFTER INSERT ON movements
WHEN NEW.location_id IS NOT NULL
BEGIN
    INSERT INTO material_location_balances (material_id, location_id, quantity)
    SELECT NEW.material_id, NEW.location_id, 0
     WHERE NOT EXISTS (SELECT 1
                         FROM material_location_balances
                        WHERE material_id = NEW.material_id
                          AND location_id = NEW.location_id);

    UPDATE material_location_balances
       SET quantity   = CASE WHEN abs(quantity + NEW.delta) <= 0.000000001 THEN 0
                             ELSE quantity + NEW.delta
                        END,
           updated_at = CURRENT_TIMESTAMP
     WHERE material_id = NEW.material_id
       AND location_id = NEW.location_id;
END;

-- Append-only transfers between locations.

CREATE TABLE stock_transfers (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    material_id        INTEGER NOT NULL REFERENCES materials (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    source_location_id INTEGER NOT NULL REFERENCES locations (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    target_location_id INTEGER NOT NULL REFERENCES locations (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    quantity           REAL    NOT NULL CHECK (quantity > 0),
    reference          TEXT    NOT NULL DEFAULT '',
    notes              TEXT    NOT NULL DEFAULT '',
    created_at         TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    CHECK (source_location_id <> target_location_id)
);

CREATE INDEX idx_stock_transfers_material_date
    ON stock_transfers (material_id, created_at DESC, id DESC);

CREATE INDEX idx_stock_transfers_source_location_id
    ON stock_transfers (source_location_id);

CREATE INDEX idx_stock_transfers_target_location_id
    ON stock_transfers (target_location_id);

CREATE TRIGGER trg_stock_transfers_no_negative
BEFORE INSERT ON stock_transfers
WHEN COALESCE((SELECT quantity
                 FROM material_location_balances
                WHERE material_id = NEW.material_id
                  AND location_id = NEW.source_location_id), 0) - NEW.quantity < -0.000000001
BEGIN
    SELECT RAISE(ABORT, 'stock_ubicacion_insuficiente');
END;

CREATE TRIGGER trg_stock_transfers_apply
AFTER INSERT ON stock_transfers
BEGIN
    UPDATE material_location_balances
       SET quantity   = CASE WHEN abs(quantity - NEW.quantity) <= 0.000000001 THEN 0
                             ELSE quantity - NEW.quantity
                        END,
           updated_at = CURRENT_TIMESTAMP
     WHERE material_id = NEW.material_id
       AND location_id = NEW.source_location_id;

    INSERT INTO material_location_balances (material_id, location_id, quantity)
    SELECT NEW.material_id, NEW.target_location_id, 0
     WHERE NOT EXISTS (SELECT 1
                         FROM material_location_balances
                        WHERE material_id = NEW.material_id
                          AND location_id = NEW.target_location_id);

    UPDATE material_location_balances
       SET quantity   = quantity + NEW.quantity,
           updated_at = CURRENT_TIMESTAMP
     WHERE material_id = NEW.material_id
       AND location_id = NEW.target_location_id;
END;

CREATE TRIGGER trg_stock_transfers_immutable_update
BEFORE UPDATE ON stock_transfers
BEGIN
    SELECT RAISE(ABORT, 'traslados_inmutables');
END;

CREATE TRIGGER trg_stock_transfers_immutable_delete
BEFORE DELETE ON stock_transfers
BEGIN
    SELECT RAISE(ABORT, 'traslados_inmutables');
END;

-- Running state of weighted-average costing.

CREATE TABLE material_cost_state (
    material_id          INTEGER PRIMARY KEY REFERENCES materials (id) ON DELETE CASCADE ON UPDATE CASCADE,
    quantity             REAL    NOT NULL DEFAULT 0 CHECK (quantity >= 0),
    total_cost_net_cents INTEGER NOT NULL DEFAULT 0 CHECK (total_cost_net_cents >= 0),
    updated_at           TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- Append-only trade documents and their lines.

CREATE TABLE trade_documents (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    document_type    TEXT    NOT NULL CHECK (document_type IN ('compra', 'venta', 'devolucion_compra', 'devolucion_venta', 'perdida')),
    supplier_id      INTEGER          REFERENCES suppliers (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    customer_name    TEXT    NOT NULL DEFAULT '',
    customer_type_id INTEGER          REFERENCES customer_types (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    reference        TEXT    NOT NULL DEFAULT '',
    notes            TEXT    NOT NULL DEFAULT '',
    occurred_at      TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    reversal_of_id   INTEGER          REFERENCES trade_documents (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    created_at       TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_trade_documents_date
    ON trade_documents (occurred_at DESC, id DESC);

CREATE INDEX idx_trade_documents_supplier_id
    ON trade_documents (supplier_id);

CREATE INDEX idx_trade_documents_customer_type_id
    ON trade_documents (customer_type_id);

CREATE INDEX idx_trade_documents_reversal_of_id
    ON trade_documents (reversal_of_id);

CREATE TABLE trade_lines (
    id                    INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id           INTEGER NOT NULL REFERENCES trade_documents (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    material_id           INTEGER NOT NULL REFERENCES materials (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    quantity              REAL    NOT NULL CHECK (quantity > 0),
    unit_net_cents        INTEGER NOT NULL DEFAULT 0 CHECK (unit_net_cents >= 0),
    vat_basis_points      INTEGER NOT NULL DEFAULT 2100 CHECK (vat_basis_points >= 0 AND vat_basis_points <= 10000),
    discount_basis_points INTEGER NOT NULL DEFAULT 0 CHECK (discount_basis_points >= 0 AND discount_basis_points <= 10000),
    net_total_cents       INTEGER NOT NULL DEFAULT 0,
    vat_total_cents       INTEGER NOT NULL DEFAULT 0,
    gross_total_cents     INTEGER NOT NULL DEFAULT 0,
    cost_basis_net_cents  INTEGER,
    result_net_cents      INTEGER,
    location_id           INTEGER          REFERENCES locations (id) ON DELETE SET NULL ON UPDATE CASCADE,
    movement_id           INTEGER          REFERENCES movements (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    created_at            TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE INDEX idx_trade_lines_material
    ON trade_lines (material_id, document_id);

CREATE INDEX idx_trade_lines_document_id
    ON trade_lines (document_id);

CREATE INDEX idx_trade_lines_location_id
    ON trade_lines (location_id);

CREATE INDEX idx_trade_lines_movement_id
    ON trade_lines (movement_id);

CREATE TRIGGER trg_trade_documents_immutable_update
BEFORE UPDATE ON trade_documents
BEGIN
    SELECT RAISE(ABORT, 'documentos_economicos_inmutables');
END;

CREATE TRIGGER trg_trade_documents_immutable_delete
BEFORE DELETE ON trade_documents
BEGIN
    SELECT RAISE(ABORT, 'documentos_economicos_inmutables');
END;

CREATE TRIGGER trg_trade_lines_immutable_update
BEFORE UPDATE ON trade_lines
BEGIN
    SELECT RAISE(ABORT, 'documentos_economicos_inmutables');
END;

CREATE TRIGGER trg_trade_lines_immutable_delete
BEFORE DELETE ON trade_lines
BEGIN
    SELECT RAISE(ABORT, 'documentos_economicos_inmutables');
END;

UPDATE app_settings
   SET value      = '3',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
