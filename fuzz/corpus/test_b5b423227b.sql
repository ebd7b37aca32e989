CREATE TABLE people (id INT AUTO_INCREMENT, name TEXT, city TEXT);
INSERT INTO people (name, city) VALUES ('Ann', 'Oslo');
insert into people (name, city) values ('Bob', 'New York');
