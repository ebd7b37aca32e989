INSERT INTO people (name, age) VALUES ("Eve", 23);
