-- The registration list walks a school's year in the pupils' name order (the order the
-- list shows) and finds each pupil's registrations of the year from there; the counters by
-- status read the (school, year, status) index alone.
CREATE INDEX students_sort_name ON students (LOWER(lastname), LOWER(firstname), id);
CREATE INDEX registrations_student_year ON registrations (student_id, academic_year_id, school_id, status);
