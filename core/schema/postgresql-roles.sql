-- The two programs' rights on a Zelmora server database. Run by the server's administrator in
-- that database, after the schema. Each program then logs in with a login of its own (the
-- programs refuse a login that owns the tables or may create in their schema):
--   CREATE ROLE zelpunch LOGIN PASSWORD '...' IN ROLE zelmora_station;
--   CREATE ROLE zelmadm LOGIN PASSWORD '...' IN ROLE zelmora_admin;
DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_station') THEN CREATE ROLE zelmora_station NOLOGIN; END IF; END $$;
DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_admin') THEN CREATE ROLE zelmora_admin NOLOGIN; END IF; END $$;
DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_owner') THEN CREATE ROLE zelmora_owner NOLOGIN; END IF; END $$;
-- The reports' queries run under a login of their own, which only reads:
--   CREATE ROLE zelreports LOGIN PASSWORD '...' IN ROLE zelmora_reports;
DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_reports') THEN CREATE ROLE zelmora_reports NOLOGIN; END IF; END $$;

-- The tables belong to a role of their own that no program logs in as (an owner ignores every
-- grant and revoke below): the login that made them keeps no more than its program's rights.
-- Their sequences follow their tables.
DO $$ DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v') LOOP EXECUTE format('ALTER %s %I OWNER TO zelmora_owner', CASE r.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, r.relname); END LOOP; END $$;
-- Nobody but the owner creates anything beside them.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

GRANT USAGE ON SCHEMA public TO zelmora_station, zelmora_admin, zelmora_reports;
-- The reports read every table and write none (their transaction is read-only too).
GRANT SELECT ON ALL TABLES IN SCHEMA public TO zelmora_reports;

-- The station reads what it shows and checks, and writes only clock records and the fingers
-- enrolled at the station.
GRANT SELECT ON ALL TABLES IN SCHEMA public TO zelmora_station;
GRANT INSERT, UPDATE ON HoursWorked TO zelmora_station;
-- Wrong passwords are only ever counted up (the administrator clears a count): the station
-- writes no other column, and a lower count from the station's login is refused.
REVOKE INSERT, UPDATE, DELETE ON PasswordFailures FROM zelmora_station;
GRANT INSERT, UPDATE (Failures, LastFailure) ON PasswordFailures TO zelmora_station;
CREATE OR REPLACE FUNCTION zelmora_failures_only_up() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
    IF pg_has_role(current_user, 'zelmora_station', 'USAGE')
       AND NOT pg_has_role(current_user, 'zelmora_admin', 'USAGE')
       AND COALESCE(NEW.Failures, 0) < COALESCE(OLD.Failures, 0) THEN
        RAISE EXCEPTION 'The station may only count wrong passwords, never clear them'
            USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END $f$;
ALTER FUNCTION zelmora_failures_only_up() OWNER TO zelmora_owner;
DROP TRIGGER IF EXISTS PasswordFailuresOnlyUp ON PasswordFailures;
CREATE TRIGGER PasswordFailuresOnlyUp BEFORE UPDATE ON PasswordFailures
    FOR EACH ROW EXECUTE FUNCTION zelmora_failures_only_up();
-- Each station reports its queue of punches made while the server was away.
GRANT INSERT, UPDATE ON StationStatus TO zelmora_station;
-- Audit rows are only ever added: no program may change or remove one.
GRANT INSERT ON AuditLog TO zelmora_station;
GRANT USAGE ON SEQUENCE hoursworked_hoursworkedid_seq, auditlog_auditid_seq TO zelmora_station;
-- Fingers enrolled at the station go through the two functions below, which write the finger,
-- the primary finger and their audit rows (with the station's machine) as the owner: the
-- station's login itself cannot change anyone's finger.
REVOKE INSERT, UPDATE, DELETE ON Template FROM zelmora_station;
REVOKE UPDATE ON UserInfo FROM zelmora_station;
REVOKE UPDATE (UseFingerprint, TemplateId) ON UserInfo FROM zelmora_station;
REVOKE USAGE ON SEQUENCE template_templateid_seq FROM zelmora_station;
CREATE OR REPLACE FUNCTION zelmora_enrol_finger(p_user varchar, p_finger smallint,
    p_bitmap bytea, p_template text, p_reader_type varchar, p_reader_print bytea,
    p_moment timestamp(0), p_machine varchar, p_os_user varchar) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $f$
DECLARE
    v_id integer;
    v_earlier text;
    v_primary integer;
BEGIN
    SELECT TemplateId INTO v_primary FROM UserInfo WHERE UserId = p_user FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'There is no employee %', p_user USING ERRCODE = '23503';
    END IF;
    SELECT TemplateId, Template INTO v_id, v_earlier FROM Template
        WHERE UserId = p_user AND FingerId = p_finger FOR UPDATE;
    IF v_id IS NULL THEN
        INSERT INTO Template (UserId, FingerId, BitmapPicture, Template, ReaderType, ReaderPrint)
            VALUES (p_user, p_finger, p_bitmap, p_template, p_reader_type, p_reader_print)
            RETURNING TemplateId INTO v_id;
        INSERT INTO AuditLog (Moment, Program, Machine, OsUser, TableName, RecordKey, Action,
                              Changes)
            VALUES (p_moment, 'station', p_machine, p_os_user, 'Template', v_id::text, 'insert',
                    '{"FingerId":[null,' || p_finger || '],"Template":[null,'
                    || to_json('scan ' || left(md5(convert_to(p_template, 'UTF8')), 8))::text
                    || '],"UserId":[null,' || to_json(p_user)::text || ']}');
    ELSE
        UPDATE Template SET BitmapPicture = p_bitmap, Template = p_template,
            ReaderType = p_reader_type, ReaderPrint = p_reader_print WHERE TemplateId = v_id;
        INSERT INTO AuditLog (Moment, Program, Machine, OsUser, TableName, RecordKey, Action,
                              Changes)
            VALUES (p_moment, 'station', p_machine, p_os_user, 'Template', v_id::text, 'update',
                    '{"Template":['
                    || to_json('scan ' || left(md5(convert_to(COALESCE(v_earlier, ''),
                                                              'UTF8')), 8))::text
                    || ',' || to_json('scan ' || left(md5(convert_to(p_template, 'UTF8')),
                                                      8))::text || ']}');
    END IF;
    IF COALESCE(v_primary, 0) = 0 THEN
        UPDATE UserInfo SET TemplateId = v_id WHERE UserId = p_user;
        INSERT INTO AuditLog (Moment, Program, Machine, OsUser, TableName, RecordKey, Action,
                              Changes)
            VALUES (p_moment, 'station', p_machine, p_os_user, 'UserInfo', p_user, 'update',
                    '{"TemplateId":[' || COALESCE(v_primary::text, 'null') || ',' || v_id || ']}');
    END IF;
    RETURN v_id;
END $f$;
CREATE OR REPLACE FUNCTION zelmora_primary_finger(p_user varchar, p_template integer,
    p_moment timestamp(0), p_machine varchar, p_os_user varchar) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $f$
DECLARE
    v_primary integer;
BEGIN
    SELECT TemplateId INTO v_primary FROM UserInfo WHERE UserId = p_user FOR UPDATE;
    IF NOT FOUND OR NOT EXISTS (SELECT FROM Template WHERE TemplateId = p_template
                                AND UserId = p_user) THEN
        RETURN false;
    END IF;
    IF v_primary IS DISTINCT FROM p_template THEN
        UPDATE UserInfo SET TemplateId = p_template WHERE UserId = p_user;
        INSERT INTO AuditLog (Moment, Program, Machine, OsUser, TableName, RecordKey, Action,
                              Changes)
            VALUES (p_moment, 'station', p_machine, p_os_user, 'UserInfo', p_user, 'update',
                    '{"TemplateId":[' || COALESCE(v_primary::text, 'null') || ',' || p_template
                    || ']}');
    END IF;
    RETURN true;
END $f$;
ALTER FUNCTION zelmora_enrol_finger(varchar, smallint, bytea, text, varchar, bytea,
    timestamp(0), varchar, varchar) OWNER TO zelmora_owner;
ALTER FUNCTION zelmora_primary_finger(varchar, integer, timestamp(0), varchar, varchar)
    OWNER TO zelmora_owner;
REVOKE ALL ON FUNCTION zelmora_enrol_finger(varchar, smallint, bytea, text, varchar, bytea,
    timestamp(0), varchar, varchar), zelmora_primary_finger(varchar, integer, timestamp(0),
    varchar, varchar) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION zelmora_enrol_finger(varchar, smallint, bytea, text, varchar, bytea,
    timestamp(0), varchar, varchar), zelmora_primary_finger(varchar, integer, timestamp(0),
    varchar, varchar) TO zelmora_station;

-- The administration program reads and writes the application tables.
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO zelmora_admin;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO zelmora_admin;
REVOKE UPDATE, DELETE, TRUNCATE ON AuditLog FROM zelmora_admin;
