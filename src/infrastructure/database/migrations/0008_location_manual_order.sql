-- Manual order of locations among their siblings, starting from id order.

ALTER TABLE locations ADD COLUMN sort_order INTEGER NOT NULL DEFAULT 0;

UPDATE locations
   SET sort_order = (SELECT COUNT(*)
                       FROM locations AS sibling
                      WHERE sibling.parent_id IS locations.parent_id
                        AND sibling.id < locations.id);

CREATE INDEX idx_locations_parent_sort
    ON locations (parent_id, sort_order, id);

UPDATE app_settings
   SET value      = '8',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
