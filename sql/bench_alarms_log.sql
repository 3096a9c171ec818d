-- 10,000,000 op_log rows of about three years, 9 s apart up to now, of the
-- whole family: work orders, stock, logins. About one in a thousand answers
-- an alarm of the benchmark's machines. op_log keeps only its key: the
-- family's log may have no other index, and the readers must not need one.
-- Filled once and kept in the benchmark's data folder.
SET @t_end = NOW();
TRUNCATE TABLE op_log;
ALTER TABLE op_log DROP INDEX IF EXISTS ix_op_log_time, DROP INDEX IF EXISTS ix_op_log_type_time;
SET SESSION unique_checks = 0;
INSERT INTO op_log (op_time, operator, client, op_type, op_desc)
SELECT @t_end - INTERVAL (10000000 - s.seq) * 9 SECOND,
       CONCAT('user', s.seq MOD 300, '(员工', s.seq MOD 300, ')'),
       CONCAT('PC-', s.seq MOD 50, '(10.0.', s.seq MOD 50, '.1)'),
       CASE WHEN s.seq MOD 1000 = 0 THEN '报警确认'
            WHEN s.seq MOD 1000 = 500 THEN '报警屏蔽'
            ELSE ELT(1 + s.seq MOD 5, '工单下达', '工单完工', '登录成功', '登录注销', '物料出库') END,
       CASE WHEN s.seq MOD 1000 = 0 THEN
              CONCAT('machine=BA-', LPAD(1 + s.seq DIV 1000 MOD 500, 3, '0'),
                     ' kind=温湿度报警 since="2027-01-01 00:00:00" since_from=reading words=温度↑ comment=已看')
            WHEN s.seq MOD 1000 = 500 THEN
              CONCAT('machine=BA-', LPAD(1 + s.seq DIV 1000 MOD 500, 3, '0'), ' hours=8 reason=检修')
            WHEN s.seq MOD 5 IN (2, 3) THEN NULL
            ELSE CONCAT('工单 WO', s.seq, ' 数量 ', s.seq MOD 97) END
  FROM seq_1_to_10000000 s;
