#!/usr/bin/env python3
"""Makes a large data folder for the web service's start: either a records.db
of the service's first layout (the fixture's, with N more accounts and
ratings) or a folder of JSON files from before (the fixture's, with N more
accounts and ratings). Time the service's start on it with
bench/webservice_start.sh.

    webservice_records_gen.py old-layout N FOLDER
    webservice_records_gen.py json N FOLDER
"""
import json
import os
import shutil
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")


def account(i):
    name = "Player%d" % i
    record = {
        "un": name,
        "em": "player%d@example.org" % i,
        "cc": "GB",
        "ave": "",
        "status": 1,
        "salt": "%032x" % i,
        "iterations": 20000,
        "hash": "%064x" % (i * 7919),
        "programs": ["Cribbage"],
    }
    # One account in ten signed in through a social site.
    if i % 10 == 0:
        record["social_id"] = "S_%d" % i
    return name.lower(), record


def rating(i):
    return {"program": "Cribbage", "room_name": "", "game_type": 2, "user_name": "Player%d" % i,
            "level": 1200 + (i * 37) % 600, "played": i % 50, "won": i % 25, "lost": i % 25 - i % 7}


def old_layout(count, folder):
    os.makedirs(folder, exist_ok=True)
    shutil.copytree(os.path.join(FIXTURES, "webservice-records"), folder, dirs_exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, "records.db"))
    with db:
        db.executemany("INSERT INTO users(key, email, record) VALUES(?, ?, ?)",
                       ((key, record["em"], json.dumps(record, separators=(",", ":")))
                        for key, record in (account(i) for i in range(count))))
        db.executemany("INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                       ((r["program"], r["room_name"], r["game_type"], r["user_name"], r["level"], r["played"],
                         r["won"], r["lost"]) for r in (rating(i) for i in range(count))))
    db.close()


def json_folder(count, folder):
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(FIXTURES, "webservice-json")
    shutil.copytree(source, folder, dirs_exist_ok=True)
    with open(os.path.join(source, "users.json")) as f:
        users = json.load(f)
    with open(os.path.join(source, "ratings.json")) as f:
        ratings = json.load(f)
    for i in range(count):
        key, record = account(i)
        users["users"][key] = record
        ratings["ratings"].append(rating(i))
    with open(os.path.join(folder, "users.json"), "w") as f:
        json.dump(users, f, indent=1)
    with open(os.path.join(folder, "ratings.json"), "w") as f:
        json.dump(ratings, f, indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("old-layout", "json"):
        sys.exit(__doc__)
    (old_layout if sys.argv[1] == "old-layout" else json_folder)(int(sys.argv[2]), sys.argv[3])
