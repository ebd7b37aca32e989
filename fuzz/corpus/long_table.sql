SELECT id, name FROM long WHERE id > 300;
UPDATE long SET name = 'x' WHERE id = 2;
DELETE FROM long WHERE id = 3;
INSERT INTO long (name) VALUES ('new');
SELECT * FROM long WHERE name LIKE 'short2%' ORDER BY name
