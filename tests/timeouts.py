"""Fails, naming them, when any CTest test of a build has no TIMEOUT of its
own: without one, a test that hangs holds the suite for CTest's default of
1,500 s.

Usage: timeouts.py CTEST BUILD_DIR

The listing (ctest --show-only=json-v1) runs over a copy of the build's
CTestTestfile.cmake tree, since any ctest run writes its own
Testing/Temporary/LastTest.log, and the suite that runs this check keeps
its log there."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ctest, build = sys.argv[1], sys.argv[2]
with tempfile.TemporaryDirectory() as copy:
    for folder, _, files in os.walk(build):
        if "CTestTestfile.cmake" in files:
            target = os.path.join(copy, os.path.relpath(folder, build))
            os.makedirs(target, exist_ok=True)
            shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), target)
    listing = subprocess.run([ctest, "--test-dir", copy, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
tests = json.loads(listing)["tests"]
bare = [t["name"] for t in tests
        if not any(p["name"] == "TIMEOUT" for p in t.get("properties", []))]
for name in bare:
    print(f"no guard time-out: {name}")
print(f"{len(tests) - len(bare)} of {len(tests)} tests have a guard time-out")
sys.exit(1 if bare or not tests else 0)
