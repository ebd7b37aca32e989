CREATE TABLE t (id int auto_increment, n text);
INSERT INTO t VALUES (0, 'x');
INSERT INTO t (n) VALUES ('y');
SELECT * FROM t ORDER BY n;
UPDATE t SET n = 'z' WHERE id = 0;
DELETE FROM t WHERE n = 'y';
DROP TABLE t;
