-- The alarm states benchmark's area: one workshop "车间A" of 500 machines
-- (BA-001 .. BA-500, 25 columns of 20) with a day of readings each minute,
-- ending at the minute the script runs; refilled on every run so the day
-- stays current. Among them: 25 machines above their temperature limit for
-- 15 minutes up to more than the day, 10 whose readings stopped 90 minutes
-- ago, 10 whose sensor sends no values for the last hour, 5 out of reach.
SET @t_end = DATE_FORMAT(NOW(), '%Y-%m-%d %H:%i:00');
-- What earlier runs wrote after the ten million rows goes again.
DELETE FROM op_log WHERE log_id > 10000000;
DELETE FROM machine_running_rec;
DELETE FROM machines;
DELETE FROM sys_trees WHERE tree_name = '生产布局';
INSERT INTO sys_trees (node_id, tree_name, parent_id, ord, node_level, node_type, node_title, node_text)
VALUES (1, '生产布局', NULL, 0, 0, 0, 'Veyra生产布局', '{"rect": {"top": 0, "left": 0, "bottom": 1000, "right": 2000}}'),
       (2, '生产布局', 1, 1, 1, 1, '车间A', '{"rect": {"top": 10, "left": 10, "bottom": 990, "right": 1990}}');

INSERT INTO machines (machine_num, machine_class, machine_location, r_left, r_top, r_right, r_bottom,
                      t_sensor, comm_state, j_attr)
SELECT CONCAT('BA-', LPAD(s.seq, 3, '0')), IF(s.seq MOD 3 = 0, 'Reflow', '贴片机'), '车间A',
       ((s.seq - 1) MOD 25) * 78 + 5, ((s.seq - 1) DIV 25) * 48 + 5,
       ((s.seq - 1) MOD 25) * 78 + 70, ((s.seq - 1) DIV 25) * 48 + 40,
       1, IF(s.seq MOD 100 = 42, 1, 0), '{}'
  FROM seq_1_to_500 s;

INSERT INTO machine_running_rec (machine_num, rec_time, temperature, RH)
SELECT CONCAT('BA-', LPAD(m.seq, 3, '0')), @t_end - INTERVAL s.seq MINUTE,
       CASE WHEN m.seq MOD 50 = 13 AND s.seq < 60 THEN NULL
            WHEN m.seq MOD 20 = 0 AND s.seq < 15 + (m.seq * 37) MOD 1500 THEN 36.5
            ELSE ROUND(29 + 3 * SIN(s.seq / 180.0 + m.seq), 1) END,
       CASE WHEN m.seq MOD 50 = 13 AND s.seq < 60 THEN NULL
            ELSE ROUND(64 + 4 * COS(s.seq / 200.0 + m.seq), 1) END
  FROM seq_1_to_500 m JOIN seq_0_to_1439 s
 WHERE NOT (m.seq MOD 50 = 7 AND s.seq < 90);
