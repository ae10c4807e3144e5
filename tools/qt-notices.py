#!/usr/bin/env python3
"""Collects the licence texts that go with the static Qt for Windows.

    tools/qt-notices.py QTBASE_SOURCE_TREE DESTINATION

Writes into DESTINATION Qt's own licence (LGPL-3.0, with the GPL-3.0 it
builds on) and THIRD-PARTY.txt: for every piece of third-party code that
qtbase attributes (its qt_attribution.json files) and that the static build
of Core, Gui, Widgets, PrintSupport and the Windows platform plugin links,
its name, version, use, licence, copyright and the licence's text.
"""
import json
import pathlib
import sys

# The attribution files of qtbase, under src/, whose code the Windows build
# contains. Those left out are for other systems (xcb, cocoa, wasm, android,
# forkfd, the macOS event dispatcher, pixman on ARM), for modules not built
# (network, libpsl, dbus, OpenGL, Vulkan) or for Qt Test, which only the
# tests link.
LINKED = [
    "corelib/text", "corelib/tools",
    "gui/painting", "gui/text",
    "3rdparty/blake2", "3rdparty/double-conversion", "3rdparty/easing", "3rdparty/freetype",
    "3rdparty/harfbuzz-ng", "3rdparty/icc", "3rdparty/libjpeg", "3rdparty/libpng", "3rdparty/md4",
    "3rdparty/md4c", "3rdparty/md5", "3rdparty/pcre2", "3rdparty/rfc6234", "3rdparty/sha1",
    "3rdparty/sha3", "3rdparty/tinycbor", "3rdparty/zlib",
]
QT_LICENCES = ["LGPL-3.0-only.txt", "GPL-3.0-only.txt"]
FIELDS = [("Name", "Name"), ("Version", "Version"), ("QtUsage", "Use"), ("License", "Licence"),
          ("Copyright", "Copyright")]


def entries(folder):
    # Some of Qt's files hold raw line breaks inside strings.
    data = json.loads((folder / "qt_attribution.json").read_text(encoding="utf-8"), strict=False)
    return data if isinstance(data, list) else [data]


def licence_files(folder, entry):
    names = entry.get("LicenseFile", "")
    names = names if isinstance(names, list) else [name.strip() for name in names.split(",")]
    return [folder / name for name in names if name]


def notice(folder, entry):
    lines = [f"{label}: {' '.join(str(entry[key]).split())}" for key, label in FIELDS if entry.get(key)]
    for path in licence_files(folder, entry):
        lines += ["", path.read_text(encoding="utf-8-sig", errors="replace").rstrip()]
    return "\n".join(lines)


def main(source, destination):
    destination.mkdir(parents=True, exist_ok=True)
    for name in QT_LICENCES:
        (destination / name).write_bytes((source / "LICENSES" / name).read_bytes())
    rule = "\n\n" + "=" * 78 + "\n"
    notices = [notice(source / "src" / folder, entry) for folder in LINKED for entry in entries(source / "src" / folder)]
    header = (f"Third-party code in Qt's qtbase ({source.name}) that t16-configurator.exe contains,"
              " as qtbase's attribution files name it.")
    (destination / "THIRD-PARTY.txt").write_text(header + rule + rule.join(notices) + "\n", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
