#!/usr/bin/env python3
"""Tops up the demo's first school to 3,000 active registrations of the year in progress for the
enrolment benchmark, through the service's own API (pupils spread over its classes, nine
in ten with a parent), then writes the ids of the active registrations that still owe at
least 10,000 FCFA to the file named by the third argument, one a line. Prints the school
id and the year id."""
import json
import sys
import urllib.error
import urllib.request
from concurrent.futures import ThreadPoolExecutor

base, token, out_path = sys.argv[1], sys.argv[2], sys.argv[3]
TARGET = 3000

LASTNAMES = ["Adjovi", "Agbodjan", "Akpovi", "Amoussou", "Assogba", "Bio", "Chabi", "Dossou", "Gbaguidi",
             "Hounsou", "Houngbédji", "Kiki", "Kossou", "Mensah", "Quenum", "Sossou", "Tchibozo", "Zannou"]
FIRSTNAMES = ["Koffi", "Afi", "Mawuli", "Sènan", "Ismaël", "Océane", "Élodie", "Gérard", "Bienvenu", "Chloé",
              "Fifamè", "Inès", "Léonce", "Mariette", "Prisca", "Romaric", "Ursule", "Yasmine", "Zoé", "Aïcha"]


def call(method, path, body=None):
    request = urllib.request.Request(
        base + path,
        method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"},
    )
    with urllib.request.urlopen(request) as answer:
        return json.loads(answer.read() or b"{}")


school = next(s["id"] for s in call("GET", "/api/dashboard/director")["availableSchools"]
              if s["name"] == "Complexe Scolaire Les Lauréats")
year = next(y for y in call("GET", "/api/academic-years")["items"] if y["inProgress"])["id"]
if not call("GET", f"/api/schools/{school}/payment-methods?yearId={year}")["methods"]:
    sys.exit("the first school takes no payment this year: the payment benchmark cannot run")
classes = [c["id"] for c in call("GET", f"/api/schools/{school}/classrooms?limit=200")["items"]]


def active_count():
    return call("GET", f"/api/schools/{school}/registrations?yearId={year}&limit=1")["statusCounts"]["active"]


def register(i):
    # One birth date per pupil: no two bench pupils are taken for the same returning one.
    body = {
        "yearId": year, "classroomId": classes[i % len(classes)],
        "lastname": LASTNAMES[i % len(LASTNAMES)], "firstname": FIRSTNAMES[(i * 7) % len(FIRSTNAMES)],
        "birthAt": "%04d-%02d-%02d" % (2006 + i // 336, 1 + i // 28 % 12, 1 + i % 28),
        "birthIn": "Cotonou, Bénin",
    }
    if i % 10:
        body.update({"npiNumber": str(5000000000 + i), "parentLastname": body["lastname"],
                     "parentFirstname": "Parent", "parentPhone": "2296%07d" % i, "parentHasSmartphone": i % 3 == 0})
    try:
        call("POST", f"/api/schools/{school}/registrations", body)
    except urllib.error.HTTPError as e:
        # A demo pupil of the same name and birth date is taken for this one (409): the
        # next round makes up for it.
        if e.code != 409:
            raise


# Rounds of creations until the school has 3,000 active registrations.
next_index = 0
with ThreadPoolExecutor(8) as pool:
    while (missing := TARGET - active_count()) > 0:
        list(pool.map(register, range(next_index, next_index + missing)))
        next_index += missing

owing, page = [], 1
while True:
    answer = call("GET", f"/api/schools/{school}/registrations?yearId={year}&status=active&limit=200&page={page}")
    owing += [r["id"] for r in answer["items"] if r["remaining"] >= 10000]
    if page >= answer["view"]["totalPages"]:
        break
    page += 1
with open(out_path, "w") as out:
    out.write("\n".join(owing) + "\n")
print(school, year)
