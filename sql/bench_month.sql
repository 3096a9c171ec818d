-- A month of readings for the month overview benchmark (bench/bench_records.cpp),
-- loaded into the records benchmark's scratch database: 30 sensor machines
-- (BM-01 .. BM-30) x every minute of the calendar month the script runs in
-- (about 1.3 million rows), temperature and RH crossing the default limits
-- now and then, so the days hold periods out of limits.
SET @m_start = TIMESTAMP(DATE_FORMAT(NOW(), '%Y-%m-01'));
SET @minutes = TIMESTAMPDIFF(MINUTE, @m_start, @m_start + INTERVAL 1 MONTH);
DELETE FROM machine_running_rec WHERE machine_num LIKE 'BM-%';

INSERT INTO machine_running_rec (machine_num, rec_time, temperature, RH)
SELECT CONCAT('BM-', LPAD(m.seq, 2, '0')), @m_start + INTERVAL s.seq MINUTE,
       ROUND(31 + 4 * SIN(s.seq / 97.0 + m.seq) + 0.5 * SIN(s.seq * 0.41), 1),
       ROUND(65 + 6 * COS(s.seq / 131.0 + m.seq), 1)
  FROM seq_1_to_30 m JOIN seq_0_to_44639 s
 WHERE s.seq < @minutes;
