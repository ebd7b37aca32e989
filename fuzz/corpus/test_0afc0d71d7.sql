UPDATE t SET city='New York'	WHERE
id=1