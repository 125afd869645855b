-- Puts the loaded tables of "OVO2_restore" in the place of the ten tables of "OVO2", inside
-- the caller's transaction: each new table takes the comment and the rights of the one it
-- replaces, and the rules' triggers. Only an administrator may. Other tables of "OVO2" (another system's) stay as they are.
CREATE OR REPLACE FUNCTION "OVO2"."restore_swap"() RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
    SET lock_timeout = '30s'
AS $$
DECLARE
    t text;
    old oid;
    g record;
    me text := "OVO2"."caller_id"();
BEGIN
    IF "OVO2"."caller_rank"() < 2 THEN
        RAISE EXCEPTION 'この処理は「管理者」の権限が必要です。' USING ERRCODE = '42501';
    END IF;
    -- Passwords live in the server's roles; what older files kept goes.
    UPDATE "OVO2_restore"."M_SUSER" SET "PASSW" = '' WHERE "PASSW" <> '';
    -- The administrator who restores stays one: their current row comes along when the file
    -- lacks it or ranks them lower.
    IF me IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "OVO2_restore"."M_SUSER"
                                       WHERE "USERID" = me AND "ACTKBN" = 1 AND "DELKBN" = 0 AND "RANK" = 2) THEN
        UPDATE "OVO2_restore"."M_SUSER" SET "ACTKBN" = 0 WHERE "USERID" = me AND "ACTKBN" = 1 AND "DELKBN" = 0;
        INSERT INTO "OVO2_restore"."M_SUSER" ("USERID", "RNO", "ACTKBN", "PASSW", "USERNM", "USERKANA", "RANK",
                                              "DELKBN", "INSDTM", "INSUSERID")
        SELECT o."USERID", coalesce((SELECT max(r."RNO") FROM "OVO2_restore"."M_SUSER" r WHERE r."USERID" = me), 0) + 1,
               1, '', o."USERNM", o."USERKANA", 2, 0, now(), me
          FROM "OVO2"."M_SUSER" o WHERE o."USERID" = me AND o."ACTKBN" = 1 AND o."DELKBN" = 0 LIMIT 1;
    END IF;
    ALTER TABLE "OVO2_restore"."D_RESTRAINTREC"
        DROP COLUMN "JOGAI", DROP COLUMN "NODAY", DROP COLUMN "JRIYU1";
    FOREACH t IN ARRAY "OVO2"."system_tables"() LOOP
        EXECUTE format('REVOKE ALL ON "OVO2_restore".%I FROM %I', t, session_user);
        old := to_regclass(format('"OVO2".%I', t));
        IF old IS NOT NULL THEN
            EXECUTE format('COMMENT ON TABLE "OVO2_restore".%I IS %L', t, obj_description(old, 'pg_class'));
            FOR g IN SELECT a.privilege_type AS priv,
                            CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(a.grantee)) END AS who
                       FROM pg_class c, aclexplode(c.relacl) a
                      WHERE c.oid = old AND a.grantee <> c.relowner LOOP
                EXECUTE format('GRANT %s ON "OVO2_restore".%I TO %s', g.priv, t, g.who);
            END LOOP;
            FOR g IN SELECT a.privilege_type AS priv, quote_ident(c.attname) AS col,
                            CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(a.grantee)) END AS who
                       FROM pg_attribute c, aclexplode(c.attacl) a
                      WHERE c.attrelid = old AND c.attnum > 0 AND NOT c.attisdropped LOOP
                EXECUTE format('GRANT %s (%s) ON "OVO2_restore".%I TO %s', g.priv, g.col, t, g.who);
            END LOOP;
            EXECUTE format('DROP TABLE "OVO2".%I', t);
        END IF;
        EXECUTE format('ALTER TABLE "OVO2_restore".%I SET SCHEMA "OVO2"', t);
    END LOOP;
    DROP SCHEMA "OVO2_restore";
    PERFORM "OVO2"."rules_attach"();
END
$$;
