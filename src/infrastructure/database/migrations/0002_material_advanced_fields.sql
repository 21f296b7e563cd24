-- Free-text notes on articles.

ALTER TABLE materials ADD COLUMN notes TEXT NOT NULL DEFAULT '';

-- One photo per article.

CREATE TABLE material_photos (
    material_id INTEGER PRIMARY KEY REFERENCES materials (id) ON DELETE CASCADE ON UPDATE CASCADE,
    mime_type   TEXT    NOT NULL,
    image_data  BLOB    NOT NULL,
    updated_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP
);

UPDATE app_settings
   SET value      = '2',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
