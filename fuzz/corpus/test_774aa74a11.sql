SELECT * FROM t WHERE name='a#b'
ORDER BY name