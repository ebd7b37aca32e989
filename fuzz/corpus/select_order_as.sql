SELECT DISTINCT name, age FROM people ORDER BY age AS who, years;
