# Books written before 2000, oldest first, under new column titles.
SELECT title, author, year FROM books WHERE year < 2000 ORDER BY year AS book, writer, published
