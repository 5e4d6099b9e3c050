#!/usr/bin/env python3
"""Tops up the demo schools for the domain benchmark through the service's own API:
the first school to 50 classes (the class list's page), the second to 40 classes with a
fee grid of three installments each. Prints the two school ids and the year id."""
import json
import sys
import urllib.request

base, token = sys.argv[1], sys.argv[2]


def call(method, path, body=None):
    request = urllib.request.Request(
        base + path,
        method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"},
    )
    with urllib.request.urlopen(request) as answer:
        return json.loads(answer.read() or b"{}")


schools = {s["name"]: s["id"] for s in call("GET", "/api/dashboard/director")["availableSchools"]}
first, second = schools["Complexe Scolaire Les Lauréats"], schools["Collège Saint-Michel"]
year = next(y for y in call("GET", "/api/academic-years")["items"] if y["inProgress"])["id"]


def top_up(school, count):
    have = len(call("GET", f"/api/schools/{school}/classrooms")["items"])
    for n in range(count - have):
        call("POST", f"/api/schools/{school}/classrooms", {"level": "CM1", "series": None, "section": f"B{n + 1}"})
    return call("GET", f"/api/schools/{school}/classrooms")["items"]


top_up(first, 50)
classes = top_up(second, 40)
fees = []
for c in classes:
    fees.append({
        "classroomId": c["id"], "registrationFee": 15000, "tuitionFee": 150000,
        "installments": [{"number": i, "amount": 50000, "label": f"Tranche {i}", "dueDate": None} for i in (1, 2, 3)],
        "firstInstallmentMandatory": True, "firstInstallmentFor": "all",
    })
call("POST", f"/api/schools/{second}/classroom-fees", {"yearId": year, "fees": fees})
print(first, second, year)
