-- Application database of the Veyra production system: the objects the
-- Merolan desktop module works with, created the way the production system
-- creates them.
--
-- Load into an existing (preferably empty) database with the mariadb client:
--     mariadb [connection options] DBNAME < sql/schema.sql
-- The script drops and recreates every object it defines, so it can be run
-- again; it destroys the data held in those tables.
--
-- Server: MariaDB (tested on 10.11): JSON functions, the JSON column alias,
-- CAST(... AS DOUBLE).

SET NAMES utf8mb4;
SET @saved_fk_checks := @@foreign_key_checks;
SET foreign_key_checks = 0;

-- Stored routines take their parameters' character set from the database
-- default; make it utf8mb4 so Chinese texts survive the call.
ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;

DROP VIEW IF EXISTS vwMachineLatestStatus;
DROP FUNCTION IF EXISTS fnCompareNodes;
DROP FUNCTION IF EXISTS fnHasPrivilege;
DROP FUNCTION IF EXISTS fnJsonDouble;
DROP FUNCTION IF EXISTS fnRHToAbsH;
DROP TABLE IF EXISTS org_employee_role_map;
DROP TABLE IF EXISTS org_role_privileges;
DROP TABLE IF EXISTS org_roles;
DROP TABLE IF EXISTS org_employees;
DROP TABLE IF EXISTS op_log;
DROP TABLE IF EXISTS sys_trees;
DROP TABLE IF EXISTS machine_running_rec;
DROP TABLE IF EXISTS machines;
DROP TABLE IF EXISTS desktop_app_files;
DROP TABLE IF EXISTS desktop_app_modules;

-- ---------------------------------------------------------------------------
-- Named trees (plant layout "生产布局", permissions "系统权限", ...), one row
-- per node. Clients insert a root with only tree_name, node_title and
-- node_type, so every other column has a default. node_text is free text:
-- layout nodes keep JSON ({"rect": {...}}) there, permission nodes plain text,
-- hence no JSON check on it. No foreign key on parent_id: trees are edited by
-- several tools and an orphan must not block them.
CREATE TABLE sys_trees (
  node_id     INT          NOT NULL AUTO_INCREMENT,
  tree_name   VARCHAR(64)  NOT NULL,
  parent_id   INT          NULL     DEFAULT NULL,
  ord         INT          NOT NULL DEFAULT 0,
  node_level  INT          NOT NULL DEFAULT 0,
  node_type   INT          NOT NULL DEFAULT 0,
  node_title  VARCHAR(128) NOT NULL DEFAULT '',
  node_data   VARCHAR(255) NULL     DEFAULT NULL,
  node_text   TEXT         NULL     DEFAULT NULL,
  PRIMARY KEY (node_id),
  KEY ix_sys_trees_tree (tree_name, parent_id, ord),
  KEY ix_sys_trees_parent (parent_id, ord)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Production machines. machine_num is the key everywhere and compared
-- exactly (binary collation). machine_location is the dotted path of layout
-- node titles of the area the machine stands in; r_* is the machine's
-- rectangle relative to that area. comm_state is kept by the data collector:
-- 0 when the machine's controller answered its last poll, otherwise the
-- collector's error code. j_attr member "range" holds the alarm thresholds:
-- {"T": {"min", "max"}, "RH": {...}, "absH": {...}}. New machines start with
-- an empty object because json_set() on NULL stays NULL and a later threshold
-- update would silently do nothing.
CREATE TABLE machines (
  machine_num      VARCHAR(32)  CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  machine_class    VARCHAR(64)  NOT NULL DEFAULT '',
  machine_position VARCHAR(128) NULL     DEFAULT NULL,
  machine_location VARCHAR(255) NOT NULL DEFAULT '',
  r_left           DOUBLE       NOT NULL DEFAULT 0,
  r_top            DOUBLE       NOT NULL DEFAULT 0,
  r_right          DOUBLE       NOT NULL DEFAULT 0,
  r_bottom         DOUBLE       NOT NULL DEFAULT 0,
  t_sensor         TINYINT      NOT NULL DEFAULT 0,
  comm_state       INT          NOT NULL DEFAULT 0,
  comm_time        DATETIME     NULL     DEFAULT NULL,
  j_attr           JSON         NULL     DEFAULT '{}',
  PRIMARY KEY (machine_num),
  KEY ix_machines_location (machine_location)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Sensor readings, one row per machine and minute (millions of rows).
-- Clustered on (machine_num, rec_time): the latest reading of a machine is
-- one index dive and a machine's time range one contiguous range. DOUBLE
-- keeps the values exactly as sent, so humidity computed here and in the
-- clients agree to the last bit. The collector writes with
-- INSERT IGNORE / ON DUPLICATE KEY UPDATE for repeated timestamps.
CREATE TABLE machine_running_rec (
  machine_num  VARCHAR(32) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  rec_time     DATETIME    NOT NULL,
  temperature  DOUBLE      NULL DEFAULT NULL,
  RH           DOUBLE      NULL DEFAULT NULL,
  PRIMARY KEY (machine_num, rec_time),
  KEY ix_machine_running_rec_time (rec_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Employees shared by all modules. login_id is compared exactly (binary
-- collation) and is unique, as is card_no; people without a login or a card
-- keep NULL there. login_passwd is compared by the desktop clients as stored.
CREATE TABLE org_employees (
  emp_id            INT          NOT NULL AUTO_INCREMENT,
  disp_ord          INT          NOT NULL DEFAULT 0,
  emp_name          VARCHAR(64)  NOT NULL DEFAULT '',
  dept_id           INT          NOT NULL DEFAULT 0,
  card_no           VARCHAR(32)  CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL DEFAULT NULL,
  login_id          VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL DEFAULT NULL,
  login_passwd      VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL DEFAULT '',
  login_forbidden   TINYINT      NOT NULL DEFAULT 0,
  left_flag         TINYINT      NOT NULL DEFAULT 0,
  last_login_time   DATETIME     NULL DEFAULT NULL,
  last_login_client VARCHAR(255) NULL DEFAULT NULL,
  PRIMARY KEY (emp_id),
  UNIQUE KEY ux_org_employees_login (login_id),
  UNIQUE KEY ux_org_employees_card (card_no)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Roles and what they grant. dept_id 0 in a grant means the whole company;
-- a grant for one department holds only there.
CREATE TABLE org_roles (
  role_id   INT         NOT NULL,
  role_name VARCHAR(64) NOT NULL,
  PRIMARY KEY (role_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE org_role_privileges (
  role_id INT NOT NULL,
  priv_id INT NOT NULL,
  dept_id INT NOT NULL DEFAULT 0,
  PRIMARY KEY (role_id, priv_id, dept_id),
  KEY ix_org_role_privileges_priv (priv_id),
  CONSTRAINT fk_role_privileges_role FOREIGN KEY (role_id)
    REFERENCES org_roles (role_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE org_employee_role_map (
  emp_id  INT NOT NULL,
  role_id INT NOT NULL,
  PRIMARY KEY (emp_id, role_id),
  KEY ix_org_employee_role_map_role (role_id),
  CONSTRAINT fk_role_map_employee FOREIGN KEY (emp_id)
    REFERENCES org_employees (emp_id) ON DELETE CASCADE,
  CONSTRAINT fk_role_map_role FOREIGN KEY (role_id)
    REFERENCES org_roles (role_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Operation log of all modules (logins, logouts, failed attempts, ...).
-- operator may be whatever a person typed as login id, so it is generous.
CREATE TABLE op_log (
  log_id   BIGINT       NOT NULL AUTO_INCREMENT,
  op_time  DATETIME     NOT NULL,
  operator VARCHAR(512) NOT NULL DEFAULT '',
  client   VARCHAR(255) NOT NULL DEFAULT '',
  op_type  VARCHAR(32)  NOT NULL DEFAULT '',
  op_desc  TEXT         NULL DEFAULT NULL,
  PRIMARY KEY (log_id),
  KEY ix_op_log_time (op_time),
  KEY ix_op_log_type_time (op_type, op_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Desktop modules of the family and their stored releases. A release is one
-- compressed stream cut into parts of at most 65 535 bytes, one row per part.
CREATE TABLE desktop_app_modules (
  module_id   INT          NOT NULL AUTO_INCREMENT,
  module_name VARCHAR(128) NOT NULL,
  icon        MEDIUMBLOB   NULL DEFAULT NULL,
  disp_ord    INT          NOT NULL DEFAULT 0,
  fn32        VARCHAR(255) NULL DEFAULT NULL,
  v32         VARCHAR(64)  NULL DEFAULT NULL,
  fn64        VARCHAR(255) NULL DEFAULT NULL,
  v64         VARCHAR(64)  NULL DEFAULT NULL,
  PRIMARY KEY (module_id),
  UNIQUE KEY ux_desktop_app_modules_name (module_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE desktop_app_files (
  app_name  VARCHAR(128) NOT NULL,
  target_OS VARCHAR(16)  NOT NULL,
  app_ver   VARCHAR(64)  NOT NULL,
  part_no   INT          NOT NULL,
  file_data MEDIUMBLOB   NOT NULL,
  PRIMARY KEY (app_name, target_OS, part_no)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

SET foreign_key_checks = @saved_fk_checks;

-- ---------------------------------------------------------------------------
-- Stored functions. They and the view run with the caller's rights, so they
-- keep working after a dump is restored on a server without the account that
-- created them; the module's account needs SELECT and EXECUTE on the schema.

DELIMITER $$

-- Positive when node a is a proper ancestor of node b, negative when b is a
-- proper ancestor of a, 0 otherwise (same node, unrelated, unknown, NULL).
-- The walk is bounded so a damaged tree with a cycle cannot hang a query.
CREATE FUNCTION fnCompareNodes(a INT, b INT) RETURNS INT
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE cur INT;
  DECLARE steps INT DEFAULT 0;
  IF a IS NULL OR b IS NULL OR a = b THEN
    RETURN 0;
  END IF;
  SET cur = b;
  WHILE cur IS NOT NULL AND steps < 256 DO
    SET cur = (SELECT parent_id FROM sys_trees WHERE node_id = cur);
    IF cur = a THEN
      RETURN 1;
    END IF;
    SET steps = steps + 1;
  END WHILE;
  SET cur = a;
  SET steps = 0;
  WHILE cur IS NOT NULL AND steps < 256 DO
    SET cur = (SELECT parent_id FROM sys_trees WHERE node_id = cur);
    IF cur = b THEN
      RETURN -1;
    END IF;
    SET steps = steps + 1;
  END WHILE;
  RETURN 0;
END$$

-- 1 when the person with this login id holds the privilege in the department
-- through one of the roles, else 0. Department 0 is the whole company: a
-- company-wide grant holds in every department, and a question about
-- department 0 is answered only by company-wide grants. People who have left
-- hold nothing.
CREATE FUNCTION fnHasPrivilege(p_login_id LONGTEXT CHARACTER SET utf8mb4,
                               p_dept_id INT, p_priv_id INT) RETURNS INT
  READS SQL DATA SQL SECURITY INVOKER
BEGIN
  IF p_login_id IS NULL OR p_priv_id IS NULL THEN
    RETURN 0;
  END IF;
  RETURN EXISTS (
    SELECT 1
      FROM org_employees e
      JOIN org_employee_role_map rm ON rm.emp_id = e.emp_id
      JOIN org_role_privileges rp ON rp.role_id = rm.role_id
     WHERE e.login_id = p_login_id COLLATE utf8mb4_bin
       AND e.left_flag = 0
       AND rp.priv_id = p_priv_id
       AND (rp.dept_id = 0 OR rp.dept_id = IFNULL(p_dept_id, 0)));
END$$

-- Number stored in a JSON document at path (a JSON number or a numeric
-- string), or dflt when the member is missing, not a scalar, or not a
-- plain number.
CREATE FUNCTION fnJsonDouble(doc LONGTEXT CHARACTER SET utf8mb4,
                             path VARCHAR(255) CHARACTER SET utf8mb4,
                             dflt DOUBLE) RETURNS DOUBLE
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
BEGIN
  DECLARE v LONGTEXT CHARACTER SET utf8mb4;
  SET v = TRIM(JSON_VALUE(doc, path));
  -- Bounded digits and exponent: CAST of an overflowing text is an error in
  -- strict mode and would fail every query on the status view.
  IF v IS NULL
     OR v NOT REGEXP '^[-+]?([0-9]{1,15}([.][0-9]{0,15})?|[.][0-9]{1,15})([eE][-+]?[0-9]{1,2})?$' THEN
    RETURN dflt;
  END IF;
  RETURN CAST(v AS DOUBLE);
END$$

-- Absolute humidity (g/m3) from temperature (degC) and relative humidity (%).
-- The saturation polynomial is evaluated in Horner form in exactly this
-- order, with double literals, so every client using the same curve gets the
-- same bits. NULL in, NULL out.
CREATE FUNCTION fnRHToAbsH(t DOUBLE, rh DOUBLE) RETURNS DOUBLE
  DETERMINISTIC NO SQL SQL SECURITY INVOKER
BEGIN
  RETURN ((((4.410879e-6 * t - 6.743954e-5) * t + 1.952818e-2) * t
           + 1.836419e-1) * t + 5.535731e0) * rh / 1e2;
END$$

DELIMITER ;

-- ---------------------------------------------------------------------------
-- Latest status of every machine: the newest reading, humidity derived from
-- it, and alert codes against the machine's thresholds (0 within the range,
-- -1 below, 1 above; 0 when the value is missing). Thresholds missing from
-- j_attr.range, or not numbers, fall back to T 25..35 degC, RH 60..70 %,
-- AbsH 13.8..27.6 g/m3. Machines without a sensor show no values.
--
-- The newest reading is found per machine with a descending dive into the
-- (machine_num, rec_time) key (ORDER BY ... LIMIT 1 in the join condition),
-- never by grouping the whole readings table, so the cost grows with the
-- number of machines, not of readings. The threshold derived table is merged
-- into the outer query, and the view itself stays mergeable, so a filter on
-- machine_location reaches the machines index.
CREATE OR REPLACE SQL SECURITY INVOKER VIEW vwMachineLatestStatus AS
SELECT m.machine_num,
       m.machine_class,
       m.machine_position,
       m.machine_location,
       m.r_left,
       m.r_top,
       m.r_right,
       m.r_bottom,
       CASE WHEN m.comm_state <> 0 THEN 1 ELSE 0 END AS comm_failure,
       CASE WHEN m.t_sensor = 1 THEN 1 ELSE 0 END AS t_sensor,
       r.rec_time AS rec_time,
       r.temperature AS temperature,
       r.RH AS RH,
       fnRHToAbsH(r.temperature, r.RH) AS absH,
       CASE WHEN r.temperature IS NULL THEN 0
            WHEN r.temperature < m.t_min THEN -1
            WHEN r.temperature > m.t_max THEN 1
            ELSE 0 END AS alertT,
       CASE WHEN r.RH IS NULL THEN 0
            WHEN r.RH < m.rh_min THEN -1
            WHEN r.RH > m.rh_max THEN 1
            ELSE 0 END AS alertRH,
       CASE WHEN r.temperature IS NULL OR r.RH IS NULL THEN 0
            WHEN fnRHToAbsH(r.temperature, r.RH) < m.absh_min THEN -1
            WHEN fnRHToAbsH(r.temperature, r.RH) > m.absh_max THEN 1
            ELSE 0 END AS alertAbsH
  FROM (SELECT mm.*,
               fnJsonDouble(mm.j_attr, '$.range.T.min', 25.0e0)    AS t_min,
               fnJsonDouble(mm.j_attr, '$.range.T.max', 35.0e0)    AS t_max,
               fnJsonDouble(mm.j_attr, '$.range.RH.min', 60.0e0)   AS rh_min,
               fnJsonDouble(mm.j_attr, '$.range.RH.max', 70.0e0)   AS rh_max,
               fnJsonDouble(mm.j_attr, '$.range.absH.min', 13.8e0) AS absh_min,
               fnJsonDouble(mm.j_attr, '$.range.absH.max', 27.6e0) AS absh_max
          FROM machines mm) m
  LEFT JOIN machine_running_rec r
         ON m.t_sensor = 1
        AND r.machine_num = m.machine_num
        AND r.rec_time = (SELECT r2.rec_time
                            FROM machine_running_rec r2
                           WHERE r2.machine_num = m.machine_num
                           ORDER BY r2.rec_time DESC
                           LIMIT 1);
