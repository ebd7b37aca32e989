DROP TABLE people;
DROP TABLE nothere;
