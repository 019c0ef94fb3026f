#!/usr/bin/env python3
"""Stands in for Windows PowerShell under WSL ("powershell.exe" first on PATH).

Each run appends {"args", "script"} to $KORVANE_FAKE_PS_DIR/calls.jsonl and writes its pid to
$KORVANE_FAKE_PS_DIR/pids. $KORVANE_FAKE_PS_ANSWER, a JSON object, scripts the run:
  "delay": seconds to wait first
  "child": true: start a child (its pid also in pids) that never ends, and never end either
  "output": text to print instead of acting; "exit": the exit code (default 0)
  "operations": true: the answer is for the store's operations only, the probe succeeds
Without "output" the run acts as the Credential Manager would on the script it was given,
keeping credentials in $KORVANE_FAKE_PS_DIR/credentials.json as
{target: {"user": account, "secret": key}}. Values are read only from the Base64 literals of
the call line: a value that arrives any other way is lost, so a test sees it.
"""
import base64
import json
import os
import re
import subprocess
import sys
import time

folder = os.environ["KORVANE_FAKE_PS_DIR"]
answer = json.loads(os.environ.get("KORVANE_FAKE_PS_ANSWER") or "{}")
script = sys.stdin.buffer.read().decode("ascii", errors="replace")


def append(name, line):
    with open(os.path.join(folder, name), "a", encoding="utf-8") as f:
        f.write(line + "\n")


append("calls.jsonl", json.dumps({"args": sys.argv[1:], "script": script}))
append("pids", str(os.getpid()))

if script.strip() == "exit 0" and answer.get("operations"):
    sys.exit(0)

time.sleep(answer.get("delay", 0))
if answer.get("child"):
    child = subprocess.Popen(["sleep", "1000"])
    append("pids", str(child.pid))
    time.sleep(1000)
if "output" in answer:
    sys.stdout.write(answer["output"])
    sys.exit(answer.get("exit", 0))
if script.strip() == "exit 0":
    sys.exit(answer.get("exit", 0))

# The WinCred definition, then one line feed, then the call line.
definition, _, call = script.rstrip("\n").rpartition("\n")
if not definition.startswith("Add-Type") or "public static class WinCred" not in definition:
    sys.exit(1)
literal = r"\(\[Text\.Encoding\]::UTF8\.GetString\(\[Convert\]::FromBase64String\('([A-Za-z0-9+/=]*)'\)\)\)"
values = [base64.b64decode(v).decode("utf-8") for v in re.findall(literal, call)]

store_path = os.path.join(folder, "credentials.json")
store = json.load(open(store_path, encoding="utf-8")) if os.path.exists(store_path) else {}


def save():
    with open(store_path, "w", encoding="utf-8") as f:
        json.dump(store, f, ensure_ascii=False)


if call.startswith("$r=[WinCred]::Get(") and len(values) == 1:
    secret = store.get(values[0], {}).get("secret")
    if secret and "ToBase64String" in call:
        sys.stdout.write(base64.b64encode(secret.encode("utf-8")).decode("ascii") + "\r\n")
elif call.startswith("$ok=[WinCred]::Set(") and len(values) == 3:
    store[values[0]] = {"user": values[1], "secret": values[2]}
    save()
    sys.stdout.write("True\r\n")
elif call.startswith("[WinCred]::Delete(") and len(values) == 1:
    store.pop(values[0], None)
    save()
else:
    sys.exit(1)
sys.exit(answer.get("exit", 0))
