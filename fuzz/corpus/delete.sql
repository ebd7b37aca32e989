DELETE FROM people WHERE id < 1;
DELETE FROM notype;
