-- The last 24 hours of 500 machines (BD-001 .. BD-500, 720,000 rows) for the
-- records benchmark, ending at the minute the script runs; refilled on every
-- run so the day stays current.
SET @t_end = DATE_FORMAT(NOW(), '%Y-%m-%d %H:%i:00');
DELETE FROM machine_running_rec WHERE machine_num LIKE 'BD-%';

INSERT INTO machine_running_rec (machine_num, rec_time, temperature, RH)
SELECT CONCAT('BD-', LPAD(m.seq, 3, '0')), @t_end - INTERVAL s.seq MINUTE,
       ROUND(26 + 4 * SIN(s.seq / 180.0 + m.seq), 1),
       CASE WHEN MOD(s.seq + m.seq, 89) = 0 THEN NULL
            ELSE ROUND(62 + 9 * COS(s.seq / 200.0 + m.seq), 1) END
  FROM seq_1_to_500 m JOIN seq_1_to_1440 s;
