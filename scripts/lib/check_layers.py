#!/usr/bin/env python3
"""Checks the one-way rule of the source layers.

    check_layers.py SRC_DIR

Every folder of SRC_DIR is a layer; a file may include headers of its own
layer and of the layers the map below lets it see, which are the libraries
its library links, never by a relative path that climbs out of its folder.
The model layers plant/ and users/ see neither the database layer nor each
other, so a statement cannot be written there. The layers below widgets/
build without Qt Widgets, so they must not include a Widgets header either. A
folder that is not in the map is an error: a new folder gets its place here
before it gets code.

Prints one line per offence and exits 1 when there is any.
"""
import re
import sys
from pathlib import Path

# Lowest first: each layer and the layers it may include from.
_CORE = {"platform", "base", "config"}
SEES = {
    "platform": set(),
    "base": {"platform"},
    "config": {"platform", "base"},
    "db": _CORE,
    # The model sees no database: its statements live in store/.
    "plant": _CORE,
    "users": _CORE,
    "store": _CORE | {"db", "plant", "users"},
    "deploy": _CORE | {"db", "plant", "users", "store"},
    # The widget kit draws the model; it knows no database.
    "widgets": _CORE | {"plant", "users"},
    "views": _CORE | {"db", "plant", "users", "store", "widgets"},
    "shell": _CORE | {"db", "plant", "users", "store", "deploy", "widgets", "views"},
}
# Folders that hold no C++ of their own.
NOT_CODE = {"resources"}
# The layers that build with Qt Widgets: widgets/ and those that see it.
WIDGETS_LAYERS = {layer for layer, seen in SEES.items() if layer == "widgets" or "widgets" in seen}
# An include of a later layer climbs up; one of an earlier layer not seen goes sideways.
ORDER = list(SEES)


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Headers of the Qt Widgets module: the module directory, and the classes
# whose names alone give them away.
WIDGETS_HEADERS = re.compile(
    r"^(QtWidgets/.*|QApplication|QWidget|QDialog|QMainWindow|QFrame|QLabel|QPushButton|QToolButton|"
    r"QAbstractButton|QLineEdit|QTextEdit|QComboBox|QCheckBox|QRadioButton|QSpinBox|QDoubleSpinBox|"
    r"QDateTimeEdit|QTreeWidget|QTreeView|QListWidget|QListView|QTableWidget|QTableView|QHeaderView|"
    r"QScrollArea|QScrollBar|QSplitter|QGroupBox|QLayout|QBoxLayout|QHBoxLayout|QVBoxLayout|"
    r"QGridLayout|QFormLayout|QMessageBox|QFileDialog|QProgressDialog|QStyle|QStyleOption|"
    r"QButtonGroup|QMenu|QMenuBar|QToolBar|QStatusBar|QSplashScreen|QAbstractScrollArea|QGraphicsView)$"
)


def check(src: Path) -> list[str]:
    problems = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in SEES and folder.name not in NOT_CODE:
            problems.append(f"{folder.name}/: folder without a layer (add it to check_layers.py and the build)")
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(src)
        layer = rel.parts[0]
        if layer not in SEES:
            if len(rel.parts) > 1:
                continue  # reported with its folder above
            problems.append(f"{rel}: source outside every layer")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = f"{rel}:{number}"
            if kind == '"':
                if ".." in Path(target).parts:
                    problems.append(f'{where}: relative include "{target}" (name the layer folder instead)')
                    continue
                top = Path(target).parts[0] if len(Path(target).parts) > 1 else None
                if top is None:
                    problems.append(f'{where}: include "{target}" without its layer folder')
                elif top not in SEES:
                    problems.append(f'{where}: include "{target}" from no layer')
                elif top == layer or top in SEES[layer]:
                    pass
                elif ORDER.index(top) > ORDER.index(layer):
                    problems.append(f'{where}: {layer}/ includes "{target}" from the higher layer {top}/')
                else:
                    problems.append(f'{where}: {layer}/ includes "{target}" from {top}/, which it may not see')
            elif layer not in WIDGETS_LAYERS and WIDGETS_HEADERS.match(target):
                problems.append(f"{where}: {layer}/ includes the Qt Widgets header <{target}>")
    return problems


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = check(Path(sys.argv[1]))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} offence(s) against the layers")
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
