-- The journal benchmark's op_log: 10,000,000 rows, one every 6 seconds up to
-- now (the last 7 days about 100,800 of them), every kind of row, and no
-- index but log_id.
DROP TABLE IF EXISTS op_log;
CREATE TABLE op_log (
  log_id   BIGINT       NOT NULL AUTO_INCREMENT,
  op_time  DATETIME     NOT NULL,
  operator VARCHAR(512) NOT NULL DEFAULT '',
  client   VARCHAR(255) NOT NULL DEFAULT '',
  op_type  VARCHAR(32)  NOT NULL DEFAULT '',
  op_desc  TEXT         NULL DEFAULT NULL,
  PRIMARY KEY (log_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
SET @now = NOW();
INSERT INTO op_log(log_id, op_time, operator, client, op_type, op_desc)
SELECT seq, @now - INTERVAL (10000000 - seq) * 6 SECOND,
       ELT(1 + seq % 3, 'zhangwei(张伟)', 'admin(系统管理员)', 'lina(李娜)'), 'PC-WS1-02(192.168.1.32)',
       ELT(1 + seq % 4, '登录成功', '登录注销', '阈值修改', '报警确认'),
       ELT(1 + seq % 4, NULL, '用户退出模块',
           'machine=S1-03 before=defaults T_old=25~35 T_new=22~35 RH_old=60~70 RH_new=60~70 AbsH_old=13.8~27.6 AbsH_new=11.6~27.7 reason=更换温控器后重新设定',
           'machine=S1-05 kind=T comment=已通知维修')
FROM seq_1_to_10000000;
