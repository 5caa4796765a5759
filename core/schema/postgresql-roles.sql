-- The two programs' rights on a Zelmora server database. Run by the server's administrator in
-- that database, after the schema. Each program then logs in with a login of its own (the
-- programs refuse a login that owns the tables or may create in their schema):
--   CREATE ROLE zelpunch LOGIN PASSWORD '...' IN ROLE zelmora_station;
--   CREATE ROLE zelmadm LOGIN PASSWORD '...' IN ROLE zelmora_admin;
DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_station') THEN CREATE ROLE zelmora_station NOLOGIN; END IF; END $$;
DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_admin') THEN CREATE ROLE zelmora_admin NOLOGIN; END IF; END $$;
DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelmora_owner') THEN CREATE ROLE zelmora_owner NOLOGIN; END IF; END $$;

-- The tables belong to a role of their own that no program logs in as (an owner ignores every
-- grant and revoke below): the login that made them keeps no more than its program's rights.
-- Their sequences follow their tables.
DO $$ DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v') LOOP EXECUTE format('ALTER %s %I OWNER TO zelmora_owner', CASE r.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, r.relname); END LOOP; END $$;
-- Nobody but the owner creates anything beside them.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

GRANT USAGE ON SCHEMA public TO zelmora_station, zelmora_admin;

-- The station reads what it shows and checks, and writes only clock records and the fingers
-- enrolled at the station.
GRANT SELECT ON ALL TABLES IN SCHEMA public TO zelmora_station;
GRANT INSERT, UPDATE ON HoursWorked TO zelmora_station;
GRANT INSERT, UPDATE ON PasswordFailures TO zelmora_station;
-- Each station reports its queue of punches made while the server was away.
GRANT INSERT, UPDATE ON StationStatus TO zelmora_station;
-- Audit rows are only ever added: no program may change or remove one.
GRANT INSERT ON AuditLog TO zelmora_station;
GRANT INSERT, UPDATE, DELETE ON Template TO zelmora_station;
GRANT UPDATE (UseFingerprint, TemplateId) ON UserInfo TO zelmora_station;
GRANT USAGE ON SEQUENCE hoursworked_hoursworkedid_seq, template_templateid_seq,
    auditlog_auditid_seq TO zelmora_station;

-- The administration program reads and writes the application tables.
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO zelmora_admin;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO zelmora_admin;
REVOKE UPDATE, DELETE, TRUNCATE ON AuditLog FROM zelmora_admin;
