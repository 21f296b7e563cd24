-- A document can be reversed once: a second reversal naming the same document is refused, even
-- when two processes record it at the same time. A trigger rather than a unique index, so that a
-- database that already holds a duplicate from before still opens.

CREATE TRIGGER trg_trade_documents_reversed_once
BEFORE INSERT ON trade_documents
WHEN NEW.reversal_of_id IS NOT NULL
 AND EXISTS (SELECT 1 FROM trade_documents WHERE reversal_of_id = NEW.reversal_of_id)
BEGIN
    SELECT RAISE(ABORT, 'documento_ya_anulado');
END;

UPDATE app_settings
   SET value      = '10',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
