#!/usr/bin/env python3
"""The include check on small trees: which includes it names, and where."""

import importlib.util
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check_include_layers.py"
spec = importlib.util.spec_from_file_location("check_include_layers", SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

# Every header the cases include, one per place.
HEADERS = [
    "app/app_entry.h",
    "app/shell/module_root.h",
    "app/workspace/canvas/canvas.h",
    "app/detection/ocr_page.h",
    "app/services/ocr/ocr_service.h",
    "base/temp_folder.h",
    "channel/binary_messenger.h",
    "host/hand_over.h",
    "host/linux/single_instance.h",
]

# (including file, include, allowed)
CASES = [
    ("app/shell/app_shell.cpp", "workspace/canvas/canvas.h", True),
    ("app/workspace/controller.cpp", "detection/ocr_page.h", True),
    ("app/detection/bridge.cpp", "services/ocr/ocr_service.h", True),
    ("app/detection/bridge.cpp", "ocr_page.h", True),
    ("app/services/library.cpp", "base/temp_folder.h", True),
    ("app/services/library.cpp", "channel/binary_messenger.h", True),
    ("app/app_entry.cpp", "shell/module_root.h", True),
    ("host/host_app.cpp", "app/app_entry.h", True),
    ("host/host_app.cpp", "base/temp_folder.h", True),
    ("host/host_app.cpp", "hand_over.h", True),
    ("host/linux/single_instance.cpp", "single_instance.h", True),
    ("app/workspace/canvas/canvas.cpp", "canvas.h", True),
    # Upward inside the module.
    ("app/detection/bridge.cpp", "workspace/canvas/canvas.h", False),
    ("app/detection/bridge.cpp", "shell/module_root.h", False),
    ("app/services/library.cpp", "detection/ocr_page.h", False),
    ("app/workspace/controller.cpp", "shell/module_root.h", False),
    # Base and channel include only themselves.
    ("base/clock.cpp", "services/ocr/ocr_service.h", False),
    ("base/clock.cpp", "channel/binary_messenger.h", False),
    ("channel/method_channel.cpp", "base/temp_folder.h", False),
    # The host takes only the module's entry.
    ("host/host_app.cpp", "services/ocr/ocr_service.h", False),
    ("host/linux/single_instance.cpp", "shell/module_root.h", False),
    # Nothing below includes the host.
    ("app/services/library.cpp", "host/hand_over.h", False),
    ("app/app_entry.cpp", "host/linux/single_instance.h", False),
    # A header the build generates is placed by the folder its path names.
    ("app/detection/bridge.cpp", "shell/account/generated_values.h", False),
    ("app/shell/account/settings.cpp", "shell/account/generated_values.h", True),
]


def tree(root, including, include):
    for header in HEADERS:
        path = root / header
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("#pragma once\n")
    source = root / including
    source.parent.mkdir(parents=True, exist_ok=True)
    source.write_text(f'// a comment first\n#include <QString>\n#include "{include}"\n')


class IncludeLayersTest(unittest.TestCase):
    def test_cases(self):
        for including, include, allowed in CASES:
            with self.subTest(including=including, include=include), tempfile.TemporaryDirectory() as folder:
                root = Path(folder)
                tree(root, including, include)
                found = check.findings(root)
                if allowed:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual([(f, n) for f, n, _ in found], [(including, 3)])

    def test_the_command_names_file_and_line_and_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            tree(root, "app/detection/bridge.cpp", "workspace/canvas/canvas.h")
            run = subprocess.run([sys.executable, "-B", str(SCRIPT), str(root)], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("src/app/detection/bridge.cpp:3: detection includes workspace", run.stdout)
            tree(root, "app/detection/bridge.cpp", "services/ocr/ocr_service.h")
            run = subprocess.run([sys.executable, "-B", str(SCRIPT), str(root)], capture_output=True, text=True)
            self.assertEqual((run.returncode, run.stdout), (0, ""))


if __name__ == "__main__":
    unittest.main()
