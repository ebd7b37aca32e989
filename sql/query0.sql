# Everyone older than 20, with their city, sorted by name.
SELECT name, city, age FROM people WHERE age > 20 ORDER BY name
