SELECT * FROM broken WHERE a = 6 ORDER BY b;
UPDATE broken SET b = 'x' WHERE a > 1;
INSERT INTO broken VALUES (1, 'q');
SELECT * FROM notype ORDER BY note;
DELETE FROM Empty;
SELECT * FROM empty;
