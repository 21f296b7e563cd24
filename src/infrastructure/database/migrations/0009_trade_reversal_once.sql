-- A document can be reversed once: two reversals naming the same document are refused even when they
-- come from two processes at the same time.

CREATE UNIQUE INDEX uq_trade_documents_reversal_of_id
    ON trade_documents (reversal_of_id)
    WHERE reversal_of_id IS NOT NULL;

UPDATE app_settings
   SET value      = '9',
       updated_at = CURRENT_TIMESTAMP
 WHERE key = 'database_schema';
