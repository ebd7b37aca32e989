select * from People where name like 'b%';
SELECT id FROM people WHERE name LIKE '%y';
