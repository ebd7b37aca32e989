SELECT * FROM person # all rows
WHERE id<>3;