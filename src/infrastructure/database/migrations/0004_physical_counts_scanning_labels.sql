-- Physical count sessions.

CREATE TABLE stock_count_sessions (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    scope_location_id INTEGER          REFERENCES locations (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    status            TEXT    NOT NULL DEFAULT 'abierto' CHECK (status IN ('abierto', 'cerrado', 'cancelado')),
    notes             TEXT    NOT NULL DEFAULT '',
    started_at        TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,
    closed_at         TEXT
);

CREATE INDEX idx_stock_count_sessions_status_date
    ON stock_count_sessions (status, started_at DESC, id DESC);

CREATE INDEX idx_stock_count_sessions_scope_location_id
    ON stock_count_sessions (scope_location_id);

-- Count lines: one per article and location within a session.

CREATE TABLE stock_count_lines (
    id                     INTEGER PRIMARY KEY AUTOINCREMENT,
    session_id             INTEGER NOT NULL REFERENCES stock_count_sessions (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    material_id            INTEGER NOT NULL REFERENCES materials (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    location_id            INTEGER          REFERENCES locations (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    expected_quantity      REAL    NOT NULL DEFAULT 0 CHECK (expected_quantity >= 0),
    counted_quantity       REAL             CHECK (counted_quantity IS NULL OR counted_quantity >= 0),
    counted_at             TEXT,
    adjustment_movement_id INTEGER          REFERENCES movements (id) ON DELETE RESTRICT ON UPDATE CASCADE,
    created_at             TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE UNIQUE INDEX uq_stock_count_line_location
    ON stock_count_lines (session_id, material_id, location_id)
    WHERE location_id IS NOT NULL;

CREATE UNIQUE INDEX uq_stock_count_line_no_location
    ON stock_count_lines (session_id, material_id)
    WHERE location_id IS NULL;

CREATE INDEX idx_stock_count_lines_session
    ON stock_count_lines (session_id, id);

CREATE INDEX idx_stock_count_lines_material
    ON stock_count_lines (material_id, session_id);

CREATE INDEX idx_stock_count_lines_location_id
    ON stock_count_lines (location_id);

CREATE INDEX idx_stock_count_lines_adjustment_movement_id
    ON stock_count_lines (adjustment_movement_id);

-- Lines change only while their session is open; counts are never deleted.

CREATE TRIGGER trg_stock_count_lines_open_update
BEFORE UPDATE ON stock_count_lines
WHEN COALESCE((SELECT status
                 FROM stock_count_sessions
                WHERE id = OLD.session_id), '') <> 'abierto'
BEGIN
    SELECT RAISE(ABORT, 'recuento_linea_cerrada');
END;

CREATE TRIGGER trg_stock_count_lines_immutable_delete
BEFORE DELETE ON stock_count_lines
BEGIN
    SELECT RAISE(ABORT, 'recuentos_inmutables');
END;

CREATE TRIGGER trg_stock_count_sessions_immutable_delete
BEFORE DELETE ON stock_count_sessions
BEGIN
    SELECT RAISE(ABORT, 'recuentos_inmutables');
END;

UPDATE app_settings
   SET value      = '4',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
