#!/usr/bin/env python3
"""The layer checker against small source trees, one offence per case."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parents[2] / "scripts" / "lib" / "check_layers.py"

# (file, its text, the words the report must hold; None when the tree is clean)
CASES = {
    "downward-includes": ("views/a.cpp", '#include "views/a.h"\n#include "db/b.h"\n#include <QWidget>\n', None),
    "model-sees-below": ("users/a.cpp", '#include "config/b.h"\n#include "base/c.h"\n', None),
    "store-sees-model-and-db": ("store/a.cpp", '#include "plant/b.h"\n#include "users/c.h"\n#include "db/d.h"\n', None),
    "users-sees-no-plant": ("users/a.cpp", '#include "plant/b.h"\n', 'includes "plant/b.h" from plant/, which it may not see'),
    "plant-sees-no-users": ("plant/a.cpp", '#include "users/b.h"\n', "from the higher layer users/"),
    "users-sees-no-db": ("users/a.cpp", '#include "db/trans_query.h"\n', 'includes "db/trans_query.h" from db/, which it may not see'),
    "plant-sees-no-db": ("plant/a.cpp", '#include "db/trans_query.h"\n', 'includes "db/trans_query.h" from db/, which it may not see'),
    "widgets-header-in-users": ("users/a.cpp", "#include <QDialog>\n", "Qt Widgets header <QDialog>"),
    "widgets-header-in-views": ("views/a.cpp", "#include <QDialog>\n", None),
    "upward-from-deploy": ("deploy/a.cpp", '#include "views/fra_status.h"\n', 'includes "views/fra_status.h" from the higher layer views/'),
    "upward-from-db": ("db/a.h", '  #  include "plant/x.h"\n', "from the higher layer plant/"),
    "relative-climb": ("plant/a.cpp", '#include "../widgets/w.h"\n', "relative include"),
    "bare-name": ("plant/a.cpp", '#include "a.h"\n', "without its layer folder"),
    "widgets-header-in-model": ("plant/a.h", "#include <QLabel>\n", "Qt Widgets header <QLabel>"),
    "widgets-module-in-deploy": ("deploy/a.cpp", "#include <QtWidgets/QWidget>\n", "Qt Widgets header"),
    "unknown-folder": ("gadgets/a.cpp", "\n", "gadgets/: folder without a layer"),
}


class CheckLayers(unittest.TestCase):
    def run_on(self, files):
        with tempfile.TemporaryDirectory() as d:
            for name, text in files.items():
                path = Path(d) / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            return subprocess.run([sys.executable, str(CHECKER), d], capture_output=True, text=True)

    def test_cases(self):
        for name, (file, text, expected) in CASES.items():
            with self.subTest(name):
                result = self.run_on({file: text, "resources/x.qrc": ""})
                if expected is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(expected, result.stdout)
                    self.assertIn(file.split("/")[0], result.stdout)

    def test_every_offence_is_reported(self):
        result = self.run_on({"db/a.cpp": '#include "views/v.h"\n#include "shell/s.h"\n', "db/b.cpp": '#include "users/u.h"\n'})
        self.assertEqual(result.returncode, 1)
        self.assertIn("3 offence(s)", result.stdout)


if __name__ == "__main__":
    unittest.main()
