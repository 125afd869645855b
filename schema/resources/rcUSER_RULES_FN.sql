-- Who the session's user is, and the rules on values that a rank alone may break. Owned by the
-- schema's owner; the trigger functions run with the rights of whoever writes.

-- The user ID of the session's login: its role name less this database's name and the dot.
-- NULL for a login that is no user of this database (the setup tool, a superuser).
CREATE OR REPLACE FUNCTION "OVO2"."caller_id"() RETURNS text
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN left(session_user, length(current_database()) + 1) = current_database() || '.'
                THEN substr(session_user, length(current_database()) + 2) END
$$;

-- The rank of the session's login in this database: 2 administrator, 1 updater, 0 general,
-- -1 none (also a login that still has the initial password). A superuser counts as an
-- administrator.
CREATE OR REPLACE FUNCTION "OVO2"."caller_rank"() RETURNS integer
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE WHEN pg_has_role(session_user, "OVO2"."rank_group"(2), 'MEMBER') THEN 2
                WHEN pg_has_role(session_user, "OVO2"."rank_group"(1), 'MEMBER') THEN 1
                WHEN pg_has_role(session_user, "OVO2"."rank_group"(0), 'MEMBER') THEN 0
                ELSE -1 END
$$;

-- The writer columns named as the trigger's arguments, for a user of this database: on INSERT
-- the registrant (INSID, INSUSERID) and UPDUSERID, when given, are the session's user. On
-- UPDATE of a table with updater columns (patients, users) the registrant and the registration
-- time (INSDTM) keep the row's, whatever the statement put there, and the updater (UPDUSERID,
-- UPDDTM) is the session's user and now. A table without them (cases, records, exclusion days)
-- keeps its last writer in INSID and INSDTM: a statement that changes either stamps the
-- session's user and now, one that leaves them keeps them. Either only as long as the
-- statement changes anything else: an update that changes nothing but writers keeps the row's.
-- A login that is no user of this database writes what it gives.
CREATE OR REPLACE FUNCTION "OVO2"."set_writer"() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    who text := "OVO2"."caller_id"();
    col text;
    newer jsonb;
    older jsonb;
    put jsonb := '{}';
    last_writer boolean;
BEGIN
    IF who IS NULL THEN
        RETURN NEW;
    END IF;
    newer := to_jsonb(NEW);
    IF TG_OP = 'INSERT' THEN
        FOREACH col IN ARRAY TG_ARGV LOOP
            IF col IN ('INSID', 'INSUSERID') OR (col = 'UPDUSERID' AND newer ->> col IS NOT NULL) THEN
                put := put || jsonb_build_object(col, who);
            END IF;
        END LOOP;
        RETURN jsonb_populate_record(NEW, put);
    END IF;
    older := to_jsonb(OLD);
    IF newer - TG_ARGV = older - TG_ARGV THEN
        RETURN OLD;
    END IF;
    last_writer := NOT 'UPDUSERID' = ANY (TG_ARGV)
                   AND (newer -> 'INSID' IS DISTINCT FROM older -> 'INSID'
                        OR newer -> 'INSDTM' IS DISTINCT FROM older -> 'INSDTM');
    FOREACH col IN ARRAY TG_ARGV LOOP
        IF col = 'UPDUSERID' OR (col = 'INSID' AND last_writer) THEN
            put := put || jsonb_build_object(col, who);
        ELSIF col = 'UPDDTM' OR (col = 'INSDTM' AND last_writer) THEN
            put := put || jsonb_build_object(col, CAST(now() AS timestamp(0) with time zone));
        ELSE
            put := put || jsonb_build_object(col, older -> col);
        END IF;
    END LOOP;
    RETURN jsonb_populate_record(NEW, put);
END
$$;

-- A case's explained mark is removed, and its end cancelled, by an updater or an
-- administrator only.
CREATE OR REPLACE FUNCTION "OVO2"."case_rules"() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF "OVO2"."caller_rank"() >= 1 THEN
        RETURN NEW;
    END IF;
    IF OLD."PRNKBN" = 1 AND NEW."PRNKBN" IS DISTINCT FROM 1 THEN
        RAISE EXCEPTION '説明済みの印を外すには「更新ユーザー」以上の権限が必要です。' USING ERRCODE = '42501';
    END IF;
    -- "Not ended" is the zero date 1899-12-30 as the writer's time zone put it; the session's
    -- own zone may be another, so any moment before 1900 counts as the zero date.
    IF OLD."ENDDTM" >= timestamptz '1900-01-01 00:00:00+00' AND NEW."ENDDTM" < timestamptz '1900-01-01 00:00:00+00' THEN
        RAISE EXCEPTION '拘束終了を取り消すには「更新ユーザー」以上の権限が必要です。' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END
$$;

-- The system's settings are the administrator's, except the addend of the E-file import
-- (code 1), which whoever imports keeps.
CREATE OR REPLACE FUNCTION "OVO2"."system_rules"() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF "OVO2"."caller_rank"() < 2
       AND ((TG_OP <> 'DELETE' AND NEW."CODE" <> 1) OR (TG_OP <> 'INSERT' AND OLD."CODE" <> 1)) THEN
        RAISE EXCEPTION 'この設定を変えるには「管理者」の権限が必要です。' USING ERRCODE = '42501';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;

-- Puts the rules' triggers on the ten tables of "OVO2" anew: the setup tool calls it, and so
-- does the restore once its tables are in place.
CREATE OR REPLACE FUNCTION "OVO2"."rules_attach"() RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    t text;
    cols text;
BEGIN
    FOREACH t IN ARRAY "OVO2"."system_tables"() LOOP
        SELECT string_agg(quote_literal(a.attname), ', ' ORDER BY a.attname) INTO cols
          FROM pg_attribute a
         WHERE a.attrelid = to_regclass(format('"OVO2".%I', t)) AND a.attnum > 0 AND NOT a.attisdropped
           AND a.attname IN ('INSID', 'INSUSERID', 'INSDTM', 'UPDUSERID', 'UPDDTM');
        EXECUTE format('DROP TRIGGER IF EXISTS kovo_writer ON "OVO2".%I', t);
        IF cols IS NOT NULL THEN
            EXECUTE format('CREATE TRIGGER kovo_writer BEFORE INSERT OR UPDATE ON "OVO2".%I'
                           ' FOR EACH ROW EXECUTE FUNCTION "OVO2"."set_writer"(%s)', t, cols);
        END IF;
    END LOOP;
    DROP TRIGGER IF EXISTS kovo_case_rules ON "OVO2"."D_RESTRAINT";
    CREATE TRIGGER kovo_case_rules BEFORE UPDATE OF "PRNKBN", "ENDDTM" ON "OVO2"."D_RESTRAINT"
        FOR EACH ROW EXECUTE FUNCTION "OVO2"."case_rules"();
    DROP TRIGGER IF EXISTS kovo_system_rules ON "OVO2"."M_SYSTEM";
    CREATE TRIGGER kovo_system_rules BEFORE INSERT OR UPDATE OR DELETE ON "OVO2"."M_SYSTEM"
        FOR EACH ROW EXECUTE FUNCTION "OVO2"."system_rules"();
END
$$;
