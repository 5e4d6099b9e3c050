#!/usr/bin/env python3
"""Gives the demo teacher a week of exactly 20 lessons through the service's own API (the
director assigns the missing ones on free Sunday hours, one class each), then logs the
teacher in. Prints the teacher's access token."""
import json
import sys
import urllib.request

base, token, password = sys.argv[1], sys.argv[2], sys.argv[3]
TEACHER = "enseignant@demo.norvane.test"


def call(method, path, body=None, bearer=None):
    headers = {"Content-Type": "application/json"}
    if bearer is not None:
        headers["Authorization"] = "Bearer " + bearer
    request = urllib.request.Request(base + path, method=method, headers=headers,
                                     data=None if body is None else json.dumps(body).encode())
    with urllib.request.urlopen(request) as answer:
        return json.loads(answer.read() or b"{}")


teacher = call("POST", "/api/login", {"username": TEACHER, "password": password})["token"]
board = call("GET", "/api/dashboard/teacher", bearer=teacher)
membership = board["membership"]["id"]
school = next(s["id"] for s in board["availableSchools"])
have = len(board["timetable"])  # host and plain slots: a joint course is one lesson
classes = call("GET", f"/api/schools/{school}/classrooms", bearer=token)["items"]
for n in range(20 - have):
    start = 7 * 60 + 30 * n  # half-hour lessons one after the other on Sunday
    call("POST", f"/api/schools/{school}/teacher-assignments", {
        "membershipId": membership, "classroomId": classes[n % len(classes)]["id"], "courseId": "MATH",
        "dayOfWeek": 7, "startTime": f"{start // 60:02d}:{start % 60:02d}",
        "endTime": f"{(start + 30) // 60:02d}:{(start + 30) % 60:02d}",
    }, bearer=token)
week = call("GET", "/api/dashboard/teacher", bearer=teacher)["timetable"]
if len(week) != 20:
    sys.exit(f"the teacher has {len(week)} lessons, not 20")
print(teacher)
