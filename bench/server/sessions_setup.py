#!/usr/bin/env python3
"""Grows the seeded demo database (SQLite, before the service starts) for the class
sessions benchmark: 40 more classes of 40 pupils in the first school, each with 30
two-hour-or-less lessons a week (Monday to Saturday); the demo teacher teaches the first
five of them. Last week gets one completed session per slot with its 40 marks (the
monitoring week). Writes the sync targets for wrk to the file named by the second argument
(one line per (slot, date) of the demo teacher over the past three weeks: slot id, date,
then the 40 pupil ids), and prints the school id and last week's Monday and Sunday."""
import datetime
import sqlite3
import sys
import uuid

db_path, targets_path = sys.argv[1], sys.argv[2]
db = sqlite3.connect(db_path)
db.execute("PRAGMA foreign_keys = ON")
q = lambda sql, *p: db.execute(sql, p).fetchall()

school = q("SELECT id FROM schools WHERE name = 'Complexe Scolaire Les Lauréats'")[0][0]
year = q("SELECT id FROM academic_years WHERE in_progress = 1")[0][0]
teachers = [r[0] for r in q(
    "SELECT m.id FROM memberships m JOIN users u ON u.id = m.user_id JOIN membership_roles r ON r.membership_id = m.id "
    "AND r.role = 'ROLE_TEACHER' WHERE m.school_id = ? ORDER BY CASE WHEN u.email = 'enseignant@demo.norvane.test' "
    "THEN 0 ELSE 1 END, u.email", school)]
demo_teacher = teachers[0]
now = datetime.datetime.utcnow().strftime("%Y-%m-%dT%H:%M:%SZ")
today = (datetime.datetime.utcnow() + datetime.timedelta(hours=1)).date()  # the school's UTC+1 day
last_monday = today - datetime.timedelta(days=today.weekday() + 7)

slots_of_class = {}
pupils_of_class = {}
sessions, marks, slots = [], [], []
for n in range(40):
    cls = str(uuid.uuid4())
    db.execute("INSERT INTO classrooms (id, school_id, level, series, section, created_at, updated_at) "
               "VALUES (?, ?, '6e', NULL, ?, ?, ?)", (cls, school, "B%02d" % (n + 1), now, now))
    pupils = []
    for p in range(40):
        sid = str(uuid.uuid4())
        db.execute("INSERT INTO students (id, id_number, lastname, firstname, match_name, birth_at, birth_in, created_at) "
                   "VALUES (?, ?, ?, ?, ?, '2013-05-01', 'Cotonou', ?)",
                   (sid, "BENCH%03d%03d" % (n, p), "Eleve%02d" % p, "Classe%02d" % n, sid, now))
        db.execute("INSERT INTO registrations (id, school_id, academic_year_id, classroom_id, student_id, status, "
                   "registered_on, created_at) VALUES (?, ?, ?, ?, ?, 'active', ?, ?)",
                   (str(uuid.uuid4()), school, year, cls, sid, today.isoformat(), now))
        pupils.append(sid)
    pupils_of_class[cls] = pupils
    slots_of_class[cls] = []
    for day in range(1, 7):
        for k, start in enumerate((7 * 60, 9 * 60, 11 * 60, 15 * 60, 17 * 60)):
            teacher = demo_teacher if n < 5 else teachers[1 + (n * 30 + day * 5 + k) % (len(teachers) - 1)]
            slot = str(uuid.uuid4())
            db.execute("INSERT INTO timetable_slots (id, school_id, academic_year_id, membership_id, classroom_id, "
                       "course_id, day_of_week, start_minute, end_minute, created_at) "
                       "VALUES (?, ?, ?, ?, ?, 'MATH', ?, ?, ?, ?)",
                       (slot, school, year, teacher, cls, day, start, start + 110, now))
            slots_of_class[cls].append((slot, day, teacher))
            date = (last_monday + datetime.timedelta(days=day - 1)).isoformat()
            session = str(uuid.uuid4())
            sessions.append((session, school, slot, teacher, cls, date, "Exercices", "%02d:%02d" % divmod(start + 2, 60),
                             "%02d:%02d" % divmod(start + 108, 60), now, now, now))
            for i, sid in enumerate(pupils):
                marks.append((str(uuid.uuid4()), session, sid, "absent" if i % 17 == 0 else "present", now))
db.executemany("INSERT INTO class_sessions (id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, "
               "session_date, status, lesson_content, teacher_arrival_time, teacher_departure_time, completed_at, "
               "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'MATH', ?, 'completed', ?, ?, ?, ?, ?, ?)", sessions)
db.executemany("INSERT INTO session_attendances (id, session_id, student_id, status, updated_at) VALUES (?, ?, ?, ?, ?)",
               marks)
db.commit()

with open(targets_path, "w") as out:
    for cls, slots in slots_of_class.items():
        for slot, day, teacher in slots:
            if teacher != demo_teacher:
                continue
            for week in (1, 2, 3):
                date = today - datetime.timedelta(days=today.weekday() - (day - 1) + 7 * week)
                if (today - date).days <= 28:
                    out.write(" ".join([slot, date.isoformat()] + pupils_of_class[cls]) + "\n")
print(school, last_monday.isoformat(), (last_monday + datetime.timedelta(days=6)).isoformat())
