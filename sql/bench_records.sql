-- The year of readings for the records benchmark (bench/bench_records.cpp),
-- loaded into a scratch database that holds the schema: 5 sensor machines
-- (BY-1 .. BY-5) x 1 year x one reading a minute (2,628,000 rows, every 97th
-- RH missing), ending at the minute the script runs. The benchmark reads the
-- last 366 days, so the fill stays usable for a day (scripts/bench.sh).
SET @t_end = DATE_FORMAT(NOW(), '%Y-%m-%d %H:%i:00');
DELETE FROM machine_running_rec WHERE machine_num LIKE 'BY-%';

INSERT INTO machine_running_rec (machine_num, rec_time, temperature, RH)
SELECT CONCAT('BY-', m.seq), @t_end - INTERVAL s.seq MINUTE,
       ROUND(27 + 3 * SIN(s.seq / 229.0 + m.seq) + 0.4 * SIN(s.seq * 0.37), 1),
       CASE WHEN MOD(s.seq + m.seq, 97) = 0 THEN NULL
            ELSE ROUND(65 + 8 * COS(s.seq / 311.0 + m.seq), 1) END
  FROM seq_1_to_5 m JOIN seq_1_to_525600 s;

