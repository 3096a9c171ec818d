-- Demo plant for the Merolan module: layout, machines in every state, a week
-- of per-minute readings ending now, employees, roles and the permission tree.
--
-- DEMO DATA ONLY: the passwords below are public (sql/DEMO_USERS.md). Never
-- load this file into a production database.
--
-- Load after sql/schema.sql into the same database:
--     mariadb [connection options] DBNAME < sql/demo.sql
-- (scripts/lib/db_load.sh does both). It empties the tables it fills first, so it
-- can be run again. Needs only the mariadb client: rows are generated with
-- the server's SEQUENCE engine (seq_FROM_to_TO tables).
--
-- Every machine carries its intended demo state in j_attr member
-- "demo_state", so the status view can be checked against it:
--   normal       all values within the thresholds
--   t_high       temperature above the range         (alertT  > 0)
--   t_low        temperature below the range         (alertT  < 0)
--   rh_high      relative humidity above the range   (alertRH > 0)
--   rh_low       relative humidity below the range   (alertRH < 0)
--   absh_high    only absolute humidity above its (tighter, per-machine) range
--   absh_low     only absolute humidity below its (tighter, per-machine) range
--   t_rh_high    temperature, RH and AbsH all above
--   sensor_fail  sensor installed, latest reading has neither T nor RH
--   sensor_new   sensor installed, no reading recorded yet (also a sensor failure)
--   rh_missing   latest reading has T but no RH (shown as "(无)", not a failure)
--   comm_fail    controller unreachable, readings stopped 3 hours ago
--   no_sensor    no temperature/humidity sensor
--   no_sensor_comm_fail   no sensor and controller unreachable

SET NAMES utf8mb4;

-- Days of readings to generate (one per minute per sensor machine).
SET @demo_days := 7;

SET @t_end := CAST(DATE_FORMAT(NOW(), '%Y-%m-%d %H:%i:00') AS DATETIME);
SET @n_minutes := @demo_days * 1440;
SET @t_start := @t_end - INTERVAL @n_minutes MINUTE;
SET @start_tod := HOUR(@t_start) * 60 + MINUTE(@t_start);

SET @saved_fk_checks := @@foreign_key_checks;
SET foreign_key_checks = 0;
TRUNCATE TABLE machine_running_rec;
TRUNCATE TABLE machines;
TRUNCATE TABLE sys_trees;
TRUNCATE TABLE org_employee_role_map;
TRUNCATE TABLE org_role_privileges;
TRUNCATE TABLE org_roles;
TRUNCATE TABLE org_employees;
TRUNCATE TABLE op_log;
TRUNCATE TABLE desktop_app_files;
TRUNCATE TABLE desktop_app_modules;
SET foreign_key_checks = @saved_fk_checks;

-- ===========================================================================
-- Plant layout "生产布局". Rectangles are relative to the parent area.
--
--   Veyra生产布局 (site 1300 x 720)
--   ├─ 一车间     SMT workshop, 8 lines "SMT1线".."SMT8线", 12 machines each
--   ├─ 二车间     machining, zones 东区 / 西区 with 4 lines each, 10 machines each
--   ├─ 三车间     moulding, 10 upright rows "注塑1排".."注塑10排", 8 machines each
--   └─ 恒温仓库   climate store, 24 cabinets directly in the area
-- ===========================================================================

INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES ('生产布局', NULL, 0, 0, 0, 'Veyra生产布局',
        '{"rect": {"top": 0, "left": 0, "bottom": 720, "right": 1300}}');
SET @layout_root := LAST_INSERT_ID();

INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES ('生产布局', @layout_root, 1, 1, 1, '一车间',
        '{"rect": {"top": 20, "left": 20, "bottom": 440, "right": 620}}');
SET @ws1 := LAST_INSERT_ID();
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES ('生产布局', @layout_root, 2, 1, 1, '二车间',
        '{"rect": {"top": 20, "left": 660, "bottom": 440, "right": 1280}}');
SET @ws2 := LAST_INSERT_ID();
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES ('生产布局', @layout_root, 3, 1, 1, '三车间',
        '{"rect": {"top": 480, "left": 20, "bottom": 700, "right": 820}}');
SET @ws3 := LAST_INSERT_ID();
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES ('生产布局', @layout_root, 4, 1, 1, '恒温仓库',
        '{"rect": {"top": 480, "left": 860, "bottom": 700, "right": 1280}}');
SET @ws4 := LAST_INSERT_ID();

-- 一车间 (600 x 420): 2 columns x 4 rows of 285 x 95 lines.
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
SELECT '生产布局', @ws1, s.seq, 2, 2, CONCAT('SMT', s.seq, '线'),
       JSON_OBJECT('rect', JSON_OBJECT(
         'top',    10 + ((s.seq - 1) DIV 2) * 102,
         'left',   10 + ((s.seq - 1) MOD 2) * 295,
         'bottom', 105 + ((s.seq - 1) DIV 2) * 102,
         'right',  295 + ((s.seq - 1) MOD 2) * 295))
  FROM seq_1_to_8 s ORDER BY s.seq;

-- 二车间 (620 x 420): two zones of 295 x 400 side by side.
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES ('生产布局', @ws2, 1, 2, 2, '东区',
        '{"rect": {"top": 10, "left": 10, "bottom": 410, "right": 305}}');
SET @zone_e := LAST_INSERT_ID();
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES ('生产布局', @ws2, 2, 2, 2, '西区',
        '{"rect": {"top": 10, "left": 315, "bottom": 410, "right": 610}}');
SET @zone_w := LAST_INSERT_ID();

-- Each zone: 4 lines of 275 x 88 stacked vertically.
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
SELECT '生产布局', IF(s.seq <= 4, @zone_e, @zone_w), s.seq, 3, 3, CONCAT('加工', s.seq, '线'),
       JSON_OBJECT('rect', JSON_OBJECT(
         'top',    10 + ((s.seq - 1) MOD 4) * 97,
         'left',   10,
         'bottom', 98 + ((s.seq - 1) MOD 4) * 97,
         'right',  285))
  FROM seq_1_to_8 s ORDER BY s.seq;

-- 三车间 (800 x 220): 10 upright rows of 70 x 200.
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
SELECT '生产布局', @ws3, s.seq, 2, 2, CONCAT('注塑', s.seq, '排'),
       JSON_OBJECT('rect', JSON_OBJECT(
         'top',    10,
         'left',   10 + (s.seq - 1) * 78,
         'bottom', 210,
         'right',  80 + (s.seq - 1) * 78))
  FROM seq_1_to_10 s ORDER BY s.seq;

-- Areas that hold machines, with their location path.
CREATE TEMPORARY TABLE demo_area (
  area_id  INT NOT NULL PRIMARY KEY,
  ws       INT NOT NULL,
  line_no  INT NOT NULL,
  title    VARCHAR(128) NOT NULL,
  location VARCHAR(255) NOT NULL
) DEFAULT CHARSET=utf8mb4;

INSERT INTO demo_area
SELECT node_id, 1, ord, node_title, CONCAT('一车间.', node_title)
  FROM sys_trees WHERE parent_id = @ws1;
INSERT INTO demo_area
SELECT node_id, 2, ord, node_title,
       CONCAT('二车间.', IF(parent_id = @zone_e, '东区', '西区'), '.', node_title)
  FROM sys_trees WHERE parent_id IN (@zone_e, @zone_w);
INSERT INTO demo_area
SELECT node_id, 3, ord, node_title, CONCAT('三车间.', node_title)
  FROM sys_trees WHERE parent_id = @ws3;
INSERT INTO demo_area VALUES (@ws4, 4, 0, '恒温仓库', '恒温仓库');

-- ===========================================================================
-- Machines. Rectangles are relative to their line (area).
-- ===========================================================================

-- 一车间: two rows of 6 machines (42 x 10) either side of the conveyor; long
-- and narrow like the placement machines, so each number fits beside its marker.
-- Lines 7 and 8 spell the placement class in lower case and line 3 the AOI
-- class differently, as imported master data often does.
INSERT INTO machines (machine_num, machine_class, machine_position, machine_location,
                      r_left, r_top, r_right, r_bottom, t_sensor, j_attr)
SELECT CONCAT('S', a.line_no, '-', LPAD(p.seq + 1, 2, '0')),
       CASE WHEN p.seq = 0 THEN '锡膏印刷机'
            WHEN p.seq <= 7 THEN IF(a.line_no >= 7, 'smt贴片机', 'SMT贴片机')
            WHEN p.seq <= 9 THEN '回流焊'
            ELSE IF(a.line_no = 3, 'Aoi检测仪', 'AOI检测仪') END,
       CONCAT(a.title, ' ', IF(p.seq < 6, '上', '下'), '侧第', p.seq MOD 6 + 1, '位'),
       a.location,
       8 + (p.seq MOD 6) * 46,
       IF(p.seq < 6, 16, 66),
       50 + (p.seq MOD 6) * 46,
       IF(p.seq < 6, 26, 76),
       IF(p.seq IN (8, 9), 0, 1),
       JSON_OBJECT('asset_no', CONCAT('ZC-S', a.line_no, LPAD(p.seq + 1, 2, '0')))
  FROM demo_area a JOIN seq_0_to_11 p
 WHERE a.ws = 1;

-- 二车间: two rows of 5 machines (48 x 11) per line.
INSERT INTO machines (machine_num, machine_class, machine_position, machine_location,
                      r_left, r_top, r_right, r_bottom, t_sensor, j_attr)
SELECT CONCAT('M', a.line_no, '-', LPAD(p.seq + 1, 2, '0')),
       CASE WHEN p.seq <= 5 THEN IF(a.line_no = 7, 'cnc加工中心', 'CNC加工中心')
            WHEN p.seq <= 7 THEN '三坐标测量机'
            ELSE '清洗机' END,
       CONCAT(a.title, ' ', IF(p.seq < 5, '上', '下'), '侧第', p.seq MOD 5 + 1, '位'),
       a.location,
       8 + (p.seq MOD 5) * 53,
       IF(p.seq < 5, 16, 60),
       56 + (p.seq MOD 5) * 53,
       IF(p.seq < 5, 27, 71),
       IF(p.seq >= 8, 0, 1),
       JSON_OBJECT('asset_no', CONCAT('ZC-M', a.line_no, LPAD(p.seq + 1, 2, '0')))
  FROM demo_area a JOIN seq_0_to_9 p
 WHERE a.ws = 2;

-- 三车间: upright machines (10 x 44) in two columns facing the aisle; the
-- right column is stored bottom-up (negative height) so its numbers read
-- upwards.
INSERT INTO machines (machine_num, machine_class, machine_position, machine_location,
                      r_left, r_top, r_right, r_bottom, t_sensor, j_attr)
SELECT CONCAT('J', a.line_no, '-', LPAD(p.seq + 1, 2, '0')),
       CASE WHEN p.seq < 4 THEN '注塑机'
            WHEN p.seq < 6 THEN '干燥机'
            ELSE '模温机' END,
       CONCAT(a.title, ' ', IF(p.seq < 4, '左', '右'), '列第', p.seq MOD 4 + 1, '位'),
       a.location,
       IF(p.seq < 4, 14, 46),
       IF(p.seq < 4, 8 + (p.seq MOD 4) * 47, 52 + (p.seq MOD 4) * 47),
       IF(p.seq < 4, 24, 56),
       IF(p.seq < 4, 52 + (p.seq MOD 4) * 47, 8 + (p.seq MOD 4) * 47),
       IF(p.seq >= 6, 0, 1),
       JSON_OBJECT('asset_no', CONCAT('ZC-J', LPAD(a.line_no, 2, '0'), LPAD(p.seq + 1, 2, '0')))
  FROM demo_area a JOIN seq_0_to_7 p
 WHERE a.ws = 3;

-- 恒温仓库: 4 rows of 6 cabinets (60 x 16) directly in the area; they carry
-- an explicit threshold range (the defaults written out).
INSERT INTO machines (machine_num, machine_class, machine_position, machine_location,
                      r_left, r_top, r_right, r_bottom, t_sensor, j_attr)
SELECT CONCAT('W-', LPAD(p.seq + 1, 2, '0')),
       IF(p.seq MOD 6 = 5, '除湿机', '恒温恒湿柜'),
       CONCAT('第', p.seq DIV 6 + 1, '排第', p.seq MOD 6 + 1, '位'),
       a.location,
       10 + (p.seq MOD 6) * 68,
       22 + (p.seq DIV 6) * 50,
       70 + (p.seq MOD 6) * 68,
       38 + (p.seq DIV 6) * 50,
       1,
       JSON_OBJECT('asset_no', CONCAT('ZC-W', LPAD(p.seq + 1, 2, '0')),
                   'range', JSON_OBJECT('T', JSON_OBJECT('min', 25.0, 'max', 35.0),
                                        'RH', JSON_OBJECT('min', 60.0, 'max', 70.0),
                                        'absH', JSON_OBJECT('min', 13.8, 'max', 27.6)))
  FROM demo_area a JOIN seq_0_to_23 p
 WHERE a.ws = 4;

UPDATE machines SET comm_time = @t_end;

-- ===========================================================================
-- Machine states. Sensor machines are numbered in machine_num order and
-- spread over the states by (number * 37) mod 100, so every line gets a mix.
-- ===========================================================================

CREATE TEMPORARY TABLE demo_sensor (
  machine_num VARCHAR(32) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL PRIMARY KEY,
  mi          INT NOT NULL,
  state       VARCHAR(16) NOT NULL,
  base_t      DOUBLE NOT NULL,
  base_rh     DOUBLE NOT NULL,
  phase       DOUBLE NOT NULL, -- shift of the daily cycle, in days
  tgt_t       DOUBLE NULL,     -- latest temperature to ramp to (NULL: none)
  tgt_rh      DOUBLE NULL,     -- latest RH to ramp to (NULL: none)
  null_t_k    INT NOT NULL,    -- readings newer than this many minutes lack T
  null_rh_k   INT NOT NULL,    -- ... lack RH
  stop_k      INT NOT NULL     -- no readings newer than this many minutes
) DEFAULT CHARSET=utf8mb4;

INSERT INTO demo_sensor (machine_num, mi, state, base_t, base_rh, phase,
                         null_t_k, null_rh_k, stop_k)
SELECT machine_num, mi,
       CASE WHEN b < 55 THEN 'normal'
            WHEN b < 60 THEN 't_high'
            WHEN b < 64 THEN 't_low'
            WHEN b < 68 THEN 'rh_high'
            WHEN b < 72 THEN 'rh_low'
            WHEN b < 75 THEN 'absh_high'
            WHEN b < 78 THEN 'absh_low'
            WHEN b < 82 THEN 'sensor_fail'
            WHEN b < 84 THEN 'rh_missing'
            WHEN b < 87 THEN 'comm_fail'
            WHEN b < 89 THEN 't_rh_high'
            WHEN b < 90 THEN 'sensor_new'
            ELSE 'normal' END,
       27.6 + (mi MOD 10) * 0.2,
       64.0 + (mi MOD 7) * 0.33,
       ((mi MOD 7) - 3) / 96.0,
       0, 0, 0
  FROM (SELECT machine_num,
               ROW_NUMBER() OVER (ORDER BY machine_num) AS mi,
               (ROW_NUMBER() OVER (ORDER BY machine_num) * 37) MOD 100 AS b
          FROM machines WHERE t_sensor = 1) x;

-- Values of the latest reading for the alarm states; the last two hours of
-- readings ramp from the machine's normal profile to them.
UPDATE demo_sensor SET
  tgt_t  = CASE state
             WHEN 't_high'    THEN 36.0 + (mi MOD 9) / 10
             WHEN 't_low'     THEN 23.5 + (mi MOD 10) / 10
             WHEN 'rh_high'   THEN 27.0 + (mi MOD 20) / 10
             WHEN 'rh_low'    THEN 29.0 + (mi MOD 20) / 10
             WHEN 'absh_high' THEN 30.0 + (mi MOD 10) / 10
             WHEN 'absh_low'  THEN 25.5 + (mi MOD 10) / 10
             WHEN 't_rh_high' THEN 37.0 + (mi MOD 10) / 10
             ELSE NULL END,
  tgt_rh = CASE state
             WHEN 't_high'    THEN 60.5 + (mi MOD 10) / 10
             WHEN 't_low'     THEN 68.5 + (mi MOD 10) / 10
             WHEN 'rh_high'   THEN 72.0 + (mi MOD 30) / 10
             WHEN 'rh_low'    THEN 53.0 + (mi MOD 40) / 10
             WHEN 'absh_high' THEN 66.0 + (mi MOD 20) / 10
             WHEN 'absh_low'  THEN 60.5 + (mi MOD 10) / 10
             WHEN 't_rh_high' THEN 73.0 + (mi MOD 20) / 10
             ELSE NULL END,
  null_t_k  = IF(state = 'sensor_fail', 45, 0),
  null_rh_k = CASE state WHEN 'sensor_fail' THEN 45 WHEN 'rh_missing' THEN 30 ELSE 0 END,
  stop_k    = CASE state WHEN 'comm_fail' THEN 180
                         WHEN 'sensor_new' THEN @n_minutes + 1 ELSE 0 END;

-- Per-machine ranges that make absolute humidity alarm on its own.
UPDATE machines m JOIN demo_sensor d ON d.machine_num = m.machine_num
   SET m.j_attr = JSON_SET(m.j_attr, '$.range',
         JSON_OBJECT('T', JSON_OBJECT('min', 25.0, 'max', 35.0),
                     'RH', JSON_OBJECT('min', 60.0, 'max', 70.0),
                     'absH', IF(d.state = 'absh_high',
                                JSON_OBJECT('min', 14.0, 'max', 19.0),
                                JSON_OBJECT('min', 16.5, 'max', 27.6))))
 WHERE d.state IN ('absh_high', 'absh_low');

UPDATE machines m JOIN demo_sensor d ON d.machine_num = m.machine_num
   SET m.comm_state = 1, m.comm_time = @t_end - INTERVAL 180 MINUTE
 WHERE d.state = 'comm_fail';

UPDATE machines m JOIN demo_sensor d ON d.machine_num = m.machine_num
   SET m.j_attr = JSON_SET(m.j_attr, '$.demo_state', d.state);

-- Every tenth machine without a sensor cannot be reached either.
UPDATE machines m
  JOIN (SELECT machine_num, ROW_NUMBER() OVER (ORDER BY machine_num) AS ni
          FROM machines WHERE t_sensor = 0) x ON x.machine_num = m.machine_num
   SET m.comm_state = IF(x.ni MOD 10 = 4, 3, 0),
       m.comm_time = IF(x.ni MOD 10 = 4, @t_end - INTERVAL 2 DAY, m.comm_time),
       m.j_attr = JSON_SET(m.j_attr, '$.demo_state',
                           IF(x.ni MOD 10 = 4, 'no_sensor_comm_fail', 'no_sensor'));

-- One normal machine whose stored threshold is not a number: the default
-- applies to it.
UPDATE machines
   SET j_attr = JSON_SET(j_attr, '$.range', JSON_OBJECT('T', JSON_OBJECT('min', 'abc', 'max', 35)))
 WHERE machine_num = (SELECT machine_num FROM demo_sensor WHERE state = 'normal'
                       ORDER BY mi LIMIT 1);

-- ===========================================================================
-- Readings: one per minute for @demo_days days up to @t_end, generated in
-- time order (as a collector writes them). k = minutes before @t_end.
-- Profile: daily temperature swing (warmest mid-afternoon) with RH moving
-- the other way, sensor noise, an RH bump of 40 minutes every two days,
-- occasional lost RH values and, on a few sensors, a daily 85 degC glitch.
-- ===========================================================================

INSERT INTO machine_running_rec (machine_num, rec_time, temperature, RH)
SELECT machine_num, rec_time,
       CASE WHEN k < null_t_k THEN NULL
            WHEN glitch THEN 85.0
            ELSE ROUND(prof_t + (IFNULL(tgt_t, prof_t) - prof_t) * w, 1) END,
       CASE WHEN k < null_rh_k OR dropout THEN NULL
            WHEN glitch THEN 0.0
            ELSE ROUND(prof_rh + (IFNULL(tgt_rh, prof_rh) - prof_rh) * w, 1) END
  FROM (SELECT d.machine_num, d.null_t_k, d.null_rh_k, d.tgt_t, d.tgt_rh,
               @n_minutes - s.seq AS k,
               @t_start + INTERVAL s.seq MINUTE AS rec_time,
               GREATEST(0e0, 1e0 - (@n_minutes - s.seq) / 120e0) AS w,
               d.base_t
                 + 2.2e0 * SIN(2e0 * PI() * (MOD(@start_tod + s.seq, 1440) / 1440e0 - 0.375e0 - d.phase))
                 + 0.6e0 * (SIN(s.seq * 12.9898e0 + d.mi * 78.233e0) * 43758.5453e0
                            - FLOOR(SIN(s.seq * 12.9898e0 + d.mi * 78.233e0) * 43758.5453e0) - 0.5e0)
                 AS prof_t,
               d.base_rh
                 - 2.5e0 * SIN(2e0 * PI() * (MOD(@start_tod + s.seq, 1440) / 1440e0 - 0.375e0 - d.phase))
                 + 1.2e0 * (SIN(s.seq * 39.3468e0 + d.mi * 11.135e0) * 24634.6345e0
                            - FLOOR(SIN(s.seq * 39.3468e0 + d.mi * 11.135e0) * 24634.6345e0) - 0.5e0)
                 + IF(@n_minutes - s.seq > 120
                      AND MOD(@n_minutes - s.seq + d.mi * 131, 2880) < 40, 6e0, 0e0)
                 AS prof_rh,
               (@n_minutes - s.seq > 120 AND d.mi MOD 20 = 3
                AND MOD(@n_minutes - s.seq, 1440) = 777) AS glitch,
               (@n_minutes - s.seq > 120 AND MOD((@n_minutes - s.seq) * 7 + d.mi, 997) = 0) AS dropout
          FROM seq_0_to_1000000 s STRAIGHT_JOIN demo_sensor d
         WHERE s.seq <= @n_minutes
           AND @n_minutes - s.seq >= d.stop_k) g;

-- ===========================================================================
-- Permission tree "系统权限": the family root and the privileges of the
-- family's modules (Merolan's 2000 as its registration writes it).
-- ===========================================================================

INSERT INTO sys_trees (tree_name, parent_id, node_type, node_title, node_text)
VALUES ('系统权限', NULL, 0, 'Veyra智慧生产系统', 'Veyra智慧生产系统');
SET @perm_root := LAST_INSERT_ID();
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_data, node_text)
VALUES ('系统权限', @perm_root, 1000, 1, 1, '工单管理', '1000', 'Veyra智慧生产系统/工单管理');
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_data, node_text)
VALUES ('系统权限', @perm_root, 2000, 1, 1, 'Merolan', '2000', 'Veyra智慧生产系统/Merolan');
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_data, node_text)
VALUES ('系统权限', @perm_root, 3000, 1, 1, '设备管理', NULL, NULL);
SET @perm_dev := LAST_INSERT_ID();
INSERT INTO sys_trees (tree_name, parent_id, ord, node_level, node_type, node_title, node_data, node_text)
VALUES ('系统权限', @perm_dev, 3000, 2, 4, '设备台账', '3000', 'Veyra智慧生产系统/设备管理/设备台账'),
       ('系统权限', @perm_dev, 3001, 2, 4, '维修记录', '3001', 'Veyra智慧生产系统/设备管理/维修记录');

-- ===========================================================================
-- Roles, employees and their roles. Merolan requires privilege 2000,
-- company-wide (department 0).
-- ===========================================================================

INSERT INTO org_roles (role_id, role_name) VALUES
  (1, '系统管理员'),
  (2, '车间主任'),
  (3, '设备工程师'),
  (4, '质检员'),
  (5, '操作工'),
  (6, '二车间班组长');

INSERT INTO org_role_privileges (role_id, priv_id, dept_id) VALUES
  (1, 1000, 0), (1, 2000, 0), (1, 3000, 0), (1, 3001, 0),
  (2, 1000, 0), (2, 2000, 0),
  (3, 2000, 0), (3, 3000, 0), (3, 3001, 0),
  (4, 1000, 0),
  (6, 2000, 2);   -- only within department 2: not enough for the module

-- Departments: 1 一车间, 2 二车间, 3 三车间, 9 管理部.
INSERT INTO org_employees (emp_id, disp_ord, emp_name, dept_id, card_no, login_id, login_passwd,
                           login_forbidden, left_flag) VALUES
  (1,  1, '系统管理员', 9, NULL,         'admin',     'admin123', 0, 0),
  (2,  2, '张伟',       1, '0004521987', 'zhangwei',  'zw123456', 0, 0),
  (3,  3, '陈静',       3, NULL,         'chenjing',  '',         0, 0),
  (4,  4, '李娜',       9, '0004521988', 'lina',      'ln123456', 0, 0),
  (5,  5, '杨磊',       2, NULL,         'yanglei',   'yl123456', 0, 0),
  (6,  6, '王强',       1, '0004521990', 'wangqiang', 'wq123456', 0, 1),
  (7,  7, '刘洋',       3, NULL,         'liuyang',   'ly123456', 1, 0),
  (8,  8, '赵敏',       1, NULL,         NULL,        '',         0, 0),
  (9,  9, '孙浩',       2, NULL,         NULL,        '',         0, 0),
  (10, 10, '周婷',      3, NULL,         NULL,        '',         0, 0);

INSERT INTO org_employee_role_map (emp_id, role_id) VALUES
  (1, 1),
  (2, 2), (2, 5),
  (3, 3),
  (4, 4),
  (5, 5), (5, 6),
  (6, 2),
  (7, 3),
  (8, 5), (9, 5), (10, 5);

-- A little history in the operation log.
INSERT INTO op_log (op_time, operator, client, op_type, op_desc) VALUES
  (@t_end - INTERVAL 26 HOUR, 'admin(系统管理员)', 'PC-OFFICE01(192.168.10.21)', '登录成功', NULL),
  (@t_end - INTERVAL 25 HOUR, 'admin(系统管理员)', 'PC-OFFICE01(192.168.10.21)', '登录注销', '用户注销登录'),
  (@t_end - INTERVAL 20 HOUR, 'zhangwei', 'PC-WS1-02(192.168.11.15)', '登录失败', '密码错误'),
  (@t_end - INTERVAL 20 HOUR, 'zhangwei(张伟)', 'PC-WS1-02(192.168.11.15)', '登录成功', NULL),
  (@t_end - INTERVAL 12 HOUR, 'zhangwei(张伟)', 'PC-WS1-02(192.168.11.15)', '登录注销', '用户退出模块');

-- Another module of the family with a stored version (no release files).
INSERT INTO desktop_app_modules (module_name, icon, disp_ord, fn32, v32, fn64, v64)
VALUES ('Veyra智慧生产系统/工单管理', NULL, 1, NULL, NULL, 'WorkOrders.exe', '2019-07-30 10:20:00');

-- ===========================================================================
-- Summary.
-- ===========================================================================
SELECT JSON_VALUE(j_attr, '$.demo_state') AS demo_state, COUNT(*) AS machines
  FROM machines GROUP BY demo_state ORDER BY demo_state;
SELECT COUNT(*) AS readings, MIN(rec_time) AS first_reading, MAX(rec_time) AS last_reading
  FROM machine_running_rec;
