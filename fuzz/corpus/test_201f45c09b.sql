INSERT INTO people VALUES ("Ann
Lee", 'Oslo')