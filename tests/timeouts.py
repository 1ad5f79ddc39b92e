"""Reads `ctest --show-only=json-v1` on standard input and fails, naming
them, when any test has no TIMEOUT of its own: without one, a test that
hangs holds the suite for CTest's default of 1,500 s."""
import json
import sys

tests = json.load(sys.stdin)["tests"]
bare = [t["name"] for t in tests
        if not any(p["name"] == "TIMEOUT" for p in t.get("properties", []))]
for name in bare:
    print(f"no guard time-out: {name}")
print(f"{len(tests) - len(bare)} of {len(tests)} tests have a guard time-out")
sys.exit(1 if bare else 0)
