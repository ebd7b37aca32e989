# a comment
SELECT * FROM notype WHERE note = "first one";; # trailing
INSERT INTO notype (name,note) VALUES ('a b', "c;d");
