INSERT INTO people VALUES (0, 'Dan', 51);
