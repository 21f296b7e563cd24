-- Movement reports select a period of days: find its movements without reading the whole ledger.
CREATE INDEX idx_movements_created_at
    ON movements (created_at, id);

UPDATE app_settings
   SET value      = '9',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
