-- Hidden master data gets an archive name that frees its visible name.
-- A row that already carries its own archive suffix keeps its name.

UPDATE locations
   SET name       = CASE WHEN instr(name, ' [eliminada #' || id || ']') = 0
                         THEN name || ' [eliminada #' || id || ']'
                         ELSE name
                    END,
       code       = NULL,
       updated_at = CURRENT_TIMESTAMP
 WHERE active = 0
   AND (instr(name, ' [eliminada #' || id || ']') = 0 OR code IS NOT NULL);

UPDATE categories
   SET name       = name || ' [eliminada #' || id || ']',
       updated_at = CURRENT_TIMESTAMP
 WHERE active = 0
   AND instr(name, ' [eliminada #' || id || ']') = 0;

UPDATE units
   SET name       = name || ' [eliminada #' || id || ']',
       updated_at = CURRENT_TIMESTAMP
 WHERE active = 0
   AND instr(name, ' [eliminada #' || id || ']') = 0;

UPDATE app_settings
   SET value      = '5',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
