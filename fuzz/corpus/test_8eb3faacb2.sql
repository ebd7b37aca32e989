SELECT *
FROM t # été
