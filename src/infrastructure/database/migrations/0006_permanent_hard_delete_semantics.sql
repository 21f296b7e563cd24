-- Delete operations remove rows physically.

INSERT INTO app_settings (key, value)
VALUES ('deletion_mode', 'hard')
    ON CONFLICT (key) DO UPDATE
   SET value      = excluded.value,
       updated_at = CURRENT_TIMESTAMP;

UPDATE app_settings
   SET value      = '6',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
