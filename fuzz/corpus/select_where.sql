SELECT name, age FROM people WHERE age > 20;
