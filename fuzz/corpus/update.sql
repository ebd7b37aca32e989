UPDATE people SET age = 18 WHERE name = 'bob';
