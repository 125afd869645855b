-- The restore's new tables, built beside "OVO2" in a schema of their own, for the caller to
-- load with rows. They copy the current tables' columns, keys, defaults and indexes; the
-- review records also get the columns older versions kept, for the migration to take up.
-- Runs as the schema's owner for an administrator: the caller may load rows and nothing more.
CREATE OR REPLACE FUNCTION "OVO2"."restore_prepare"() RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    t text;
BEGIN
    IF "OVO2"."caller_rank"() < 2 THEN
        RAISE EXCEPTION 'この処理は「管理者」の権限が必要です。' USING ERRCODE = '42501';
    END IF;
    -- What a caller left without swapping it in.
    DROP SCHEMA IF EXISTS "OVO2_restore" CASCADE;
    CREATE SCHEMA "OVO2_restore";
    EXECUTE format('GRANT USAGE ON SCHEMA "OVO2_restore" TO %I', session_user);
    FOREACH t IN ARRAY "OVO2"."system_tables"() LOOP
        EXECUTE format('CREATE TABLE "OVO2_restore".%I (LIKE "OVO2".%I INCLUDING ALL)', t, t);
        EXECUTE format('GRANT SELECT, INSERT ON "OVO2_restore".%I TO %I', t, session_user);
    END LOOP;
    ALTER TABLE "OVO2_restore"."D_RESTRAINTREC"
        ADD COLUMN "JOGAI" integer, ADD COLUMN "NODAY" integer, ADD COLUMN "JRIYU1" text;
END
$$;
