-- The users' login roles, made, changed and retired by the user maintenance, the login's
-- password change and the restore. Owned by the role that may create roles; each routine checks
-- the caller's rank itself. A user's role is this database's name, a dot and the user ID; the
-- groups of the ranks are named by "rank_group", each rank a member of the one below, and a
-- role whose password is still the initial one belongs to "initial_group" alone, which may
-- do nothing but change that password. Roles made here are plain logins and members of one of
-- these groups, nothing more.

-- The role of userID, made when missing (without login), belongs to the group want and to no
-- other of this database's groups. Refuses a role of that name that is not one of ours.
CREATE OR REPLACE FUNCTION "OVO2"."user_role_groups"(p_userid text, p_want text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    r text := current_database() || '.' || p_userid;
    ours text[] := ARRAY["OVO2"."rank_group"(0), "OVO2"."rank_group"(1), "OVO2"."rank_group"(2),
                         "OVO2"."initial_group"()];
    g text;
BEGIN
    IF p_userid IS NULL OR p_userid = '' OR octet_length(r) > 63 THEN
        RAISE EXCEPTION 'ユーザーID「%」はデータベースのユーザー名にできません（データベース名と合わせて63バイトまで）。', p_userid
            USING ERRCODE = '22023';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS INHERIT', r);
    ELSIF EXISTS (SELECT 1 FROM pg_roles
                   WHERE rolname = r AND (rolsuper OR rolcreatedb OR rolcreaterole OR rolreplication OR rolbypassrls))
       OR EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles x ON x.oid = m.roleid JOIN pg_roles u ON u.oid = m.member
                   WHERE u.rolname = r AND x.rolname <> ALL (ours)) THEN
        RAISE EXCEPTION 'データベースのロール「%」はこのシステムが作ったものではありません。', r USING ERRCODE = '42501';
    END IF;
    FOREACH g IN ARRAY ours LOOP
        IF g IS DISTINCT FROM p_want AND "OVO2"."role_in_group"(r, g) THEN
            EXECUTE format('REVOKE %I FROM %I', g, r);
        END IF;
    END LOOP;
    IF p_want IS NOT NULL AND NOT "OVO2"."role_in_group"(r, p_want) THEN
        EXECUTE format('GRANT %I TO %I', p_want, r);
    END IF;
END
$$;

-- Whether role is a direct member of group.
CREATE OR REPLACE FUNCTION "OVO2"."role_in_group"(p_role text, p_group text) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles x ON x.oid = m.roleid JOIN pg_roles u ON u.oid = m.member
                    WHERE u.rolname = p_role AND x.rolname = p_group)
$$;

-- The role's password as a SCRAM verifier; refuses anything else.
CREATE OR REPLACE FUNCTION "OVO2"."role_password_put"(p_userid text, p_verifier text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
BEGIN
    IF p_verifier IS NULL
       OR p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/]+=*\$[A-Za-z0-9+/]+=*:[A-Za-z0-9+/]+=*$' THEN
        RAISE EXCEPTION 'パスワードの形式が正しくありません。' USING ERRCODE = '22023';
    END IF;
    EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', current_database() || '.' || p_userid, p_verifier);
END
$$;

-- The role of userID exists and belongs to the group of rank and no other, and takes verifier
-- as its password when one is given (and may then log in). Without one, a new role cannot log
-- in, and a role that still has the initial password keeps it and stays in the initial group.
CREATE OR REPLACE FUNCTION "OVO2"."user_role_put"(p_userid text, p_rank integer, p_verifier text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    want text := "OVO2"."rank_group"(p_rank);
BEGIN
    IF p_verifier IS NULL
       AND "OVO2"."role_in_group"(current_database() || '.' || p_userid, "OVO2"."initial_group"()) THEN
        want := "OVO2"."initial_group"();
    END IF;
    PERFORM "OVO2"."user_role_groups"(p_userid, want);
    IF p_verifier IS NOT NULL THEN
        PERFORM "OVO2"."role_password_put"(p_userid, p_verifier);
    END IF;
END
$$;

-- The role of userID logs in with the initial password (verifier) and may do nothing but
-- change it (user_own_password), which gives it its rank.
CREATE OR REPLACE FUNCTION "OVO2"."user_role_initial"(p_userid text, p_verifier text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
BEGIN
    PERFORM "OVO2"."user_role_groups"(p_userid, "OVO2"."initial_group"());
    PERFORM "OVO2"."role_password_put"(p_userid, p_verifier);
END
$$;

-- The role of userID can no longer log in and belongs to no group; its name stays.
CREATE OR REPLACE FUNCTION "OVO2"."user_role_retire"(p_userid text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    r text := current_database() || '.' || p_userid;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
        RETURN;
    END IF;
    EXECUTE format('ALTER ROLE %I NOLOGIN PASSWORD NULL', r);
    PERFORM "OVO2"."user_role_groups"(p_userid, NULL);
END
$$;

-- A new current version of userID (number next_rno) in place of the live one (live_rno; 0 when
-- there is none), written in the caller's name, and the user's role to match.
CREATE OR REPLACE FUNCTION "OVO2"."user_version_put"(p_userid text, p_live_rno integer, p_next_rno integer,
                                                     p_usernm text, p_userkana text, p_rank integer,
                                                     p_verifier text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
BEGIN
    IF p_live_rno > 0 THEN
        UPDATE "OVO2"."M_SUSER" SET "ACTKBN" = 0, "UPDDTM" = now(), "UPDUSERID" = "OVO2"."caller_id"()
         WHERE "USERID" = p_userid AND "RNO" = p_live_rno;
    END IF;
    INSERT INTO "OVO2"."M_SUSER" ("USERID", "RNO", "ACTKBN", "PASSW", "USERKANA", "USERNM", "RANK", "DELKBN",
                                  "INSDTM", "INSUSERID")
    VALUES (p_userid, p_next_rno, 1, '', p_userkana, p_usernm, p_rank, 0, now(), "OVO2"."caller_id"());
    PERFORM "OVO2"."user_role_put"(p_userid, p_rank, p_verifier);
END
$$;

-- Whether a current administrator other than userID remains.
CREATE OR REPLACE FUNCTION "OVO2"."other_admin_exists"(p_userid text) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM "OVO2"."M_SUSER" WHERE "RANK" = 2 AND "USERID" <> p_userid
                                                  AND "ACTKBN" = 1 AND "DELKBN" = 0)
$$;

-- The start of every write of the user master by a user routine: the caller's rank, refused
-- below an updater with the refusal given, and the lock that runs these writes one at a time,
-- so that the rules across users (the last administrator) hold.
CREATE OR REPLACE FUNCTION "OVO2"."user_write_begin"(p_refusal text) RETURNS integer
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    mine integer := "OVO2"."caller_rank"();
BEGIN
    IF p_refusal IS NOT NULL AND mine < 1 THEN
        RAISE EXCEPTION '%', p_refusal USING ERRCODE = '42501';
    END IF;
    PERFORM pg_advisory_xact_lock("OVO2"."user_versions_lock"(), 0);
    RETURN mine;
END
$$;

-- User maintenance's save: the user's new current version, retiring the one the window saw
-- (p_seen_rno; 0 when it saw none), and the user's role to match. A new user needs a
-- password; an existing one keeps theirs when p_verifier is NULL. Returns 'done' when saved,
-- 'changed' when the user changed since, 'last_administrator' when no other administrator
-- would remain. Refuses a caller below
-- an updater, a rank above the caller's own, and a user whose rank is above it.
CREATE OR REPLACE FUNCTION "OVO2"."user_save"(p_userid text, p_seen_rno integer, p_usernm text, p_userkana text,
                                              p_rank integer, p_verifier text) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    mine integer := "OVO2"."user_write_begin"('ユーザーの登録には「更新ユーザー」以上の権限が必要です。');
    cur record;
    live boolean;
    current_rno integer := 0;
BEGIN
    IF p_rank IS NULL OR p_rank NOT BETWEEN 0 AND 2 THEN
        RAISE EXCEPTION '権限の値 % は使えません。', p_rank USING ERRCODE = '22023';
    END IF;
    IF p_rank > mine THEN
        RAISE EXCEPTION '自分より上の権限は付けられません。' USING ERRCODE = '42501';
    END IF;
    -- The current row, else the newest deleted one: a deleted user keeps ACTKBN 1.
    SELECT "RNO", "DELKBN", "RANK" INTO cur FROM "OVO2"."M_SUSER"
     WHERE "USERID" = p_userid AND "ACTKBN" = 1 ORDER BY "DELKBN", "RNO" DESC LIMIT 1;
    live := FOUND AND cur."RNO" >= 1 AND cur."DELKBN" = 0;
    IF live THEN
        current_rno := cur."RNO";
    END IF;
    IF current_rno <> p_seen_rno THEN
        RETURN 'changed';
    END IF;
    IF live AND cur."RANK" > mine THEN
        RAISE EXCEPTION '自分より上の権限のユーザーは変更できません。' USING ERRCODE = '42501';
    END IF;
    IF NOT live AND p_verifier IS NULL THEN
        RAISE EXCEPTION 'パスワードが未入力です。' USING ERRCODE = '22023';
    END IF;
    IF p_rank < 2 AND NOT "OVO2"."other_admin_exists"(p_userid) THEN
        RETURN 'last_administrator';
    END IF;
    PERFORM "OVO2"."user_version_put"(p_userid, current_rno, coalesce(cur."RNO", 0) + 1, p_usernm, p_userkana, p_rank,
                                      p_verifier);
    RETURN 'done';
END
$$;

-- User maintenance's delete of the current version p_rno: the row is marked deleted and the
-- role can no longer log in. Returns 'done' when deleted, 'changed' when that is no longer the
-- user's current row, 'last_administrator' when it is the last administrator. Refuses a caller below an updater, the
-- caller's own ID, and a user whose rank is above the caller's.
CREATE OR REPLACE FUNCTION "OVO2"."user_delete"(p_userid text, p_rno integer) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    mine integer := "OVO2"."user_write_begin"('ユーザーの削除には「更新ユーザー」以上の権限が必要です。');
    their integer;
BEGIN
    IF p_userid = "OVO2"."caller_id"() THEN
        RAISE EXCEPTION '自分自身（ログイン中）は削除できません。' USING ERRCODE = '42501';
    END IF;
    SELECT "RANK" INTO their FROM "OVO2"."M_SUSER"
     WHERE "USERID" = p_userid AND "RNO" = p_rno AND "ACTKBN" = 1 AND "DELKBN" = 0;
    IF NOT FOUND THEN
        RETURN 'changed';
    END IF;
    IF their > mine THEN
        RAISE EXCEPTION '自分より上の権限のユーザーは削除できません。' USING ERRCODE = '42501';
    END IF;
    IF their = 2 AND NOT "OVO2"."other_admin_exists"(p_userid) THEN
        RETURN 'last_administrator';
    END IF;
    UPDATE "OVO2"."M_SUSER" SET "DELKBN" = 1, "UPDDTM" = now(), "UPDUSERID" = "OVO2"."caller_id"()
     WHERE "USERID" = p_userid AND "RNO" = p_rno;
    PERFORM "OVO2"."user_role_retire"(p_userid);
    RETURN 'done';
END
$$;

-- A user's change of their own password: a new version of their current row (p_seen_rno, as
-- the login read it) and the new password of their role. Returns 'done' when changed,
-- 'changed' when the user changed since.
CREATE OR REPLACE FUNCTION "OVO2"."user_own_password"(p_seen_rno integer, p_verifier text) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    me text := "OVO2"."caller_id"();
    cur record;
BEGIN
    IF me IS NULL OR p_verifier IS NULL THEN
        RAISE EXCEPTION 'このログインにはパスワードを変更するユーザーがいません。' USING ERRCODE = '42501';
    END IF;
    PERFORM "OVO2"."user_write_begin"(NULL);
    SELECT * INTO cur FROM "OVO2"."M_SUSER" WHERE "USERID" = me AND "ACTKBN" = 1 AND "DELKBN" = 0;
    IF NOT FOUND OR cur."RNO" <> p_seen_rno THEN
        RETURN 'changed';
    END IF;
    PERFORM "OVO2"."user_version_put"(me, cur."RNO", cur."RNO" + 1, cur."USERNM", cur."USERKANA", cur."RANK",
                                      p_verifier);
    RETURN 'done';
END
$$;

-- The roles made to match the user master as it now stands (after a restore, or when the
-- setup tool converts a database): a role whose user is no longer current cannot log in, and
-- every current user has a role in the group of their rank. Returns, in ID order, the
-- current users who cannot log in until an administrator sets their password. The caller's
-- own role is left as it is.
CREATE OR REPLACE FUNCTION "OVO2"."users_after_restore"() RETURNS SETOF text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    SET client_min_messages = warning
AS $$
DECLARE
    db text := current_database();
    uid text;
    u record;
BEGIN
    IF "OVO2"."caller_rank"() < 2 THEN
        RAISE EXCEPTION 'この処理は「管理者」の権限が必要です。' USING ERRCODE = '42501';
    END IF;
    PERFORM "OVO2"."user_write_begin"(NULL);
    FOR uid IN SELECT substr(rolname, length(db) + 2) FROM pg_roles
                WHERE left(rolname, length(db) + 1) = db || '.' AND rolname <> session_user LOOP
        IF NOT EXISTS (SELECT 1 FROM "OVO2"."M_SUSER" WHERE "USERID" = uid AND "ACTKBN" = 1 AND "DELKBN" = 0) THEN
            PERFORM "OVO2"."user_role_retire"(uid);
        END IF;
    END LOOP;
    FOR u IN SELECT "USERID", max("RANK") AS "RANK" FROM "OVO2"."M_SUSER"
              WHERE "ACTKBN" = 1 AND "DELKBN" = 0 GROUP BY "USERID" ORDER BY "USERID" LOOP
        IF octet_length(db || '.' || u."USERID") > 63 THEN
            RETURN NEXT u."USERID";
            CONTINUE;
        END IF;
        IF db || '.' || u."USERID" <> session_user THEN
            PERFORM "OVO2"."user_role_put"(u."USERID", coalesce(u."RANK", 0), NULL);
        END IF;
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = db || '.' || u."USERID" AND rolcanlogin) THEN
            RETURN NEXT u."USERID";
        END IF;
    END LOOP;
END
$$;

-- The caller's own current row, as the login reads it: also for a login that still has the
-- initial password, which may read nothing else. INITIAL is 1 for such a login.
CREATE OR REPLACE FUNCTION "OVO2"."user_own_row"()
    RETURNS TABLE ("USERID" text, "RNO" integer, "USERNM" text, "USERKANA" text, "RANK" integer, "INITIAL" integer)
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CAST(u."USERID" AS text), u."RNO", CAST(u."USERNM" AS text), CAST(u."USERKANA" AS text), u."RANK",
           CAST("OVO2"."role_in_group"(session_user, "OVO2"."initial_group"()) AS integer)
      FROM "OVO2"."M_SUSER" u
     WHERE u."USERID" = "OVO2"."caller_id"() AND u."ACTKBN" = 1 AND u."DELKBN" = 0
$$;
