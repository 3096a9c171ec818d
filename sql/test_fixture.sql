-- Small, fixed plant for automated tests. Load after sql/schema.sql:
--     mariadb [connection options] DBNAME < sql/test_fixture.sql
-- It empties the tables it fills, so it can be loaded again to reset a test
-- database. Ids are explicit so tests can name them.
--
-- TEST DATA ONLY: the passwords are public. Never load into production.
--
-- Layout "生产布局" (node_id: title, level, rect left,top,right,bottom)
--    1 Veyra生产布局   0   0,0,400,300
--    2 车间A           1   10,10,210,110     sub-areas 3 and 4
--    3   线1           2   10,10,190,40      machines A1-01..A1-05
--    4   线10          2   10,50,190,90      machines A10-01, A10-02 (title starts with "线1")
--    5 车间B           1   220,10,390,110    no sub-areas; machines B-01..B-05, B'06
--    6 空区            1   10,120,110,200    no sub-areas, no machines
--    7 未规划          1   node_text NULL (no rectangle)
-- Machine A-99 stands at "车间A" itself, which has sub-areas.
-- Permission tree "系统权限": root only (node_id 20), Merolan not registered.
--
-- Latest status (default thresholds T 25..35, RH 60..70, AbsH 13.8..27.6):
--   A1-01  贴片机  T 28.0 RH 65.0   normal (an older 85.0 degC glitch row)
--   A1-02  贴片机  T 36.0 RH 62.0   alertT 1
--   A1-03  贴片机  T NULL RH NULL   sensor failure
--   A1-04  Reflow  no sensor
--   A1-05  reflow  T 28.0 RH 64.0   communication failure (class differs in case)
--   A10-01 贴片机  T 30.0 RH 55.0   alertRH -1
--   A10-02 贴片机  T 27.0 RH NULL   RH missing, absH NULL, not a sensor failure
--   A-99   贴片机  no sensor
--   B-01   恒温柜  T 30.0 RH 66.0   alertAbsH 1 (own range: absH max 19.0)
--   B-02   恒温柜  T 26.0 RH 61.0   normal, j_attr NULL
--   B-03   恒温柜  T 24.0 RH 72.0   alertT -1, alertRH 1
--   B-04   恒温柜  sensor, no readings: sensor failure
--   B-05   恒温柜  readings in the last 5 hours (see below), latest T 27.5 RH 66.0
--   B'06   恒温柜  T 27.0 RH 63.0   normal; number contains a single quote
-- Fixed-time readings are on 2024-03-01 08:00..08:02; B-05's are relative to
-- the time of loading (NOW() - 1..5 hours) for 24-hour range tests: T 26.0,
-- 24.9, 31.2, 27.0, 27.5 and RH 64.0, 70.5, 61.0, 70.5, 66.0 (oldest first),
-- so the 24-hour maximum RH 70.5 is reached twice.
--
-- Employees (login_id / password; privilege 2000 through roles):
--   1 admin    / admin    role 1          has 2000
--   2 Admin    / Admin    no roles        ordinary login id, no privilege
--   3 user1    / pw1      role 2          has 2000, card 1111
--   4 user2    / pw2      role 3          no 2000
--   5 left1    / pw       role 2, left    card 2222
--   6 forbid1  / pw       role 2, login forbidden
--   7 nopass   / (empty)  role 2          has 2000
--   8 roles11  / pw       roles 1..11     has 2000
--   9 deptonly / pw       role 13         2000 in department 2 only: no
--  10 (no login id)       card 3333, role 2

SET NAMES utf8mb4;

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

INSERT INTO sys_trees (node_id, tree_name, parent_id, ord, node_level, node_type, node_title, node_data, node_text) VALUES
  (1, '生产布局', NULL, 0, 0, 0, 'Veyra生产布局', NULL, '{"rect": {"top": 0, "left": 0, "bottom": 300, "right": 400}}'),
  (2, '生产布局', 1, 1, 1, 1, '车间A', NULL, '{"rect": {"top": 10, "left": 10, "bottom": 110, "right": 210}}'),
  (3, '生产布局', 2, 1, 2, 2, '线1', NULL, '{"rect": {"top": 10, "left": 10, "bottom": 40, "right": 190}}'),
  (4, '生产布局', 2, 2, 2, 2, '线10', NULL, '{"rect": {"top": 50, "left": 10, "bottom": 90, "right": 190}}'),
  (5, '生产布局', 1, 2, 1, 1, '车间B', NULL, '{"rect": {"top": 10, "left": 220, "bottom": 110, "right": 390}}'),
  (6, '生产布局', 1, 3, 1, 1, '空区', NULL, '{"rect": {"top": 120, "left": 10, "bottom": 200, "right": 110}}'),
  (7, '生产布局', 1, 4, 1, 1, '未规划', NULL, NULL),
  (20, '系统权限', NULL, 0, 0, 0, 'Veyra智慧生产系统', NULL, 'Veyra智慧生产系统');

INSERT INTO machines (machine_num, machine_class, machine_position, machine_location,
                      r_left, r_top, r_right, r_bottom, t_sensor, comm_state, j_attr) VALUES
  ('A1-01',  '贴片机', '线1-1',  '车间A.线1',  10, 5, 40, 25, 1, 0, '{}'),
  ('A1-02',  '贴片机', '线1-2',  '车间A.线1',  45, 5, 75, 25, 1, 0, '{}'),
  ('A1-03',  '贴片机', '线1-3',  '车间A.线1',  80, 5, 110, 25, 1, 0, '{}'),
  ('A1-04',  'Reflow', '线1-4',  '车间A.线1',  115, 5, 145, 25, 0, 0, '{}'),
  ('A1-05',  'reflow', '线1-5',  '车间A.线1',  150, 5, 180, 25, 1, 2, '{}'),
  ('A10-01', '贴片机', '线10-1', '车间A.线10', 10, 5, 40, 35, 1, 0, '{}'),
  ('A10-02', '贴片机', '线10-2', '车间A.线10', 45, 35, 75, 5, 1, 0, '{}'),
  ('A-99',   '贴片机', '车间A',  '车间A',      0, 0, 10, 10, 0, 0, '{}'),
  ('B-01',   '恒温柜', 'B1',     '车间B',      10, 10, 40, 30, 1, 0,
   '{"range": {"T": {"min": 25, "max": 35}, "RH": {"min": 60, "max": 70}, "absH": {"min": 14.0, "max": 19.0}}}'),
  ('B-02',   '恒温柜', 'B2',     '车间B',      50, 10, 80, 30, 1, 0, NULL),
  ('B-03',   '恒温柜', 'B3',     '车间B',      90, 10, 120, 30, 1, 0, '{}'),
  ('B-04',   '恒温柜', 'B4',     '车间B',      130, 10, 160, 30, 1, 0, '{}'),
  ('B-05',   '恒温柜', 'B5',     '车间B',      10, 50, 40, 70, 1, 0, '{}'),
  ('B''06',  '恒温柜', 'B6',     '车间B',      50, 50, 80, 70, 1, 0, '{}');

INSERT INTO machine_running_rec (machine_num, rec_time, temperature, RH) VALUES
  ('A1-01',  '2024-03-01 08:00:00', 85.0, 0.0),
  ('A1-01',  '2024-03-01 08:01:00', 27.5, 64.0),
  ('A1-01',  '2024-03-01 08:02:00', 28.0, 65.0),
  ('A1-02',  '2024-03-01 08:01:00', 34.0, 63.0),
  ('A1-02',  '2024-03-01 08:02:00', 36.0, 62.0),
  ('A1-03',  '2024-03-01 08:01:00', 27.0, 63.0),
  ('A1-03',  '2024-03-01 08:02:00', NULL, NULL),
  ('A1-05',  '2024-03-01 08:02:00', 28.0, 64.0),
  ('A10-01', '2024-03-01 08:01:00', 30.0, 61.0),
  ('A10-01', '2024-03-01 08:02:00', 30.0, 55.0),
  ('A10-02', '2024-03-01 08:01:00', 27.0, 62.0),
  ('A10-02', '2024-03-01 08:02:00', 27.0, NULL),
  ('B-01',   '2024-03-01 08:02:00', 30.0, 66.0),
  ('B-02',   '2024-03-01 08:02:00', 26.0, 61.0),
  ('B-03',   '2024-03-01 08:02:00', 24.0, 72.0),
  ('B''06',  '2024-03-01 08:02:00', 27.0, 63.0);

SET @t_load := CAST(DATE_FORMAT(NOW(), '%Y-%m-%d %H:%i:00') AS DATETIME);
INSERT INTO machine_running_rec (machine_num, rec_time, temperature, RH) VALUES
  ('B-05', @t_load - INTERVAL 5 HOUR, 26.0, 64.0),
  ('B-05', @t_load - INTERVAL 4 HOUR, 24.9, 70.5),
  ('B-05', @t_load - INTERVAL 3 HOUR, 31.2, 61.0),
  ('B-05', @t_load - INTERVAL 2 HOUR, 27.0, 70.5),
  ('B-05', @t_load - INTERVAL 1 HOUR, 27.5, 66.0);

INSERT INTO org_roles (role_id, role_name) VALUES
  (1, 'admin'), (2, 'viewer'), (3, 'other'), (4, 'r4'), (5, 'r5'), (6, 'r6'),
  (7, 'r7'), (8, 'r8'), (9, 'r9'), (10, 'r10'), (11, 'r11'), (13, 'dept2');

INSERT INTO org_role_privileges (role_id, priv_id, dept_id) VALUES
  (1, 2000, 0), (1, 1000, 0),
  (2, 2000, 0),
  (3, 1000, 0),
  (13, 2000, 2);

INSERT INTO org_employees (emp_id, disp_ord, emp_name, dept_id, card_no, login_id, login_passwd,
                           login_forbidden, left_flag) VALUES
  (1,  1,  '管理员', 0, NULL,   'admin',    'admin', 0, 0),
  (2,  2,  '大写',   0, NULL,   'Admin',    'Admin', 0, 0),
  (3,  3,  '用户一', 1, '1111', 'user1',    'pw1',   0, 0),
  (4,  4,  '用户二', 1, NULL,   'user2',    'pw2',   0, 0),
  (5,  5,  '离职者', 1, '2222', 'left1',    'pw',    0, 1),
  (6,  6,  '禁用者', 1, NULL,   'forbid1',  'pw',    1, 0),
  (7,  7,  '无密码', 1, NULL,   'nopass',   '',      0, 0),
  (8,  8,  '多角色', 1, NULL,   'roles11',  'pw',    0, 0),
  (9,  9,  '部门级', 2, NULL,   'deptonly', 'pw',    0, 0),
  (10, 10, '仅刷卡', 1, '3333', NULL,       '',      0, 0);

INSERT INTO org_employee_role_map (emp_id, role_id) VALUES
  (1, 1), (3, 2), (4, 3), (5, 2), (6, 2), (7, 2),
  (8, 1), (8, 2), (8, 3), (8, 4), (8, 5), (8, 6), (8, 7), (8, 8), (8, 9), (8, 10), (8, 11),
  (9, 13), (10, 2);
