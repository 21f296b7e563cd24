#!/usr/bin/env python3
"""Installs a build into a temporary prefix and checks that the desktop pieces fit together.

Usage: check_install_tree.py BUILD_DIR [CMAKE]   install the build, then check it
       check_install_tree.py --tree PREFIX       check an installed prefix (such as usr/)

The menu entry must start an installed program and name an icon installed in every hicolor size
(each PNG of its stated size); the AppStream data must carry the entry's id, launch that entry and
provide the installed program. When appstreamcli is present, the installed tree is validated as a
whole as well. Exit status 0 when all holds, 1 with one line per fault otherwise.
"""
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def png_size(path):
    with open(path, "rb") as image:
        head = image.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check(prefix):
    faults = []
    share = os.path.join(prefix, "share")
    entries = sorted(os.listdir(os.path.join(share, "applications")))
    if len(entries) != 1 or not entries[0].endswith(".desktop"):
        return ["expected one menu entry, found %s" % entries]
    entry_file = entries[0]
    desktop_id = entry_file[: -len(".desktop")]
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(os.path.join(share, "applications", entry_file), encoding="utf-8")
    entry = parser["Desktop Entry"]

    program = entry.get("Exec", "").split()[0] if entry.get("Exec") else ""
    if not os.access(os.path.join(prefix, "bin", program), os.X_OK):
        faults.append("Exec=%s is not an installed program" % program)
    if "Office" not in entry.get("Categories", "").split(";"):
        faults.append("the entry is not in the Office category")

    icon = entry.get("Icon", "")
    for size in ICON_SIZES:
        path = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps", icon + ".png")
        if not os.path.isfile(path):
            faults.append("no %dx%d icon named %s" % (size, size, icon))
        elif png_size(path) != (size, size):
            faults.append("%s is %s, not %dx%d" % (path, png_size(path), size, size))

    metainfo = os.path.join(share, "metainfo", desktop_id + ".metainfo.xml")
    if not os.path.isfile(metainfo):
        return faults + ["no AppStream data named after the entry (%s)" % os.path.basename(metainfo)]
    component = ElementTree.parse(metainfo).getroot()
    if component.findtext("id") != desktop_id:
        faults.append("AppStream id %s differs from the entry %s" % (component.findtext("id"), desktop_id))
    if component.findtext("launchable[@type='desktop-id']") != entry_file:
        faults.append("AppStream data does not launch %s" % entry_file)
    if component.findtext("provides/binary") != program:
        faults.append("AppStream data does not provide the program %s" % program)
    if component.findtext("name") != entry.get("Name"):
        faults.append("AppStream name differs from the entry's Name")

    appstreamcli = shutil.which("appstreamcli")
    if appstreamcli:
        result = subprocess.run([appstreamcli, "validate-tree", "--no-net", os.path.dirname(prefix)],
                                capture_output=True, text=True)
        if result.returncode != 0:
            faults.append("appstreamcli validate-tree failed:\n" + result.stdout + result.stderr)
    return faults


def main():
    if len(sys.argv) not in (2, 3):
        print("\n".join(__doc__.strip().splitlines()[2:4]), file=sys.stderr)
        return 2
    if sys.argv[1] == "--tree" and len(sys.argv) == 3:
        faults = check(os.path.abspath(sys.argv[2]))
    else:
        cmake = sys.argv[2] if len(sys.argv) == 3 else "cmake"
        with tempfile.TemporaryDirectory(prefix="almacenario-install-") as root:
            prefix = os.path.join(root, "usr")
            subprocess.run([cmake, "--install", sys.argv[1], "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            faults = check(prefix)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
