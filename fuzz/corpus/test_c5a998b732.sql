DROP TABLE x# gone
y