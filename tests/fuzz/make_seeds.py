#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into corpus/<target>/seed-*.

The corpus folders also keep the inputs that fuzzing found worth keeping (named by libFuzzer
after their SHA-1) and every finding's input; this script only (re)writes the seeds.
"""
import hashlib
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
DATA = HERE.parent.parent / "data"
CIRCLE = 1296000.0


def wire(arcsec):
    return int(round(arcsec / CIRCLE * 2**32)) & 0xFFFFFFFF


def ctrl(kind, body=b""):
    msg = struct.pack("<HH", 24, kind) + body
    return msg + b"\0" * (24 - len(msg))


def console(kind, body=b""):
    msg = struct.pack("<HH", 20, kind) + body
    return msg + b"\0" * (20 - len(msg))


def position(lst, ra, dec, state):
    return ctrl(0, b"\0" * 4 + struct.pack("<IIIi", wire(lst), wire(ra), wire(dec), state))


def text_packets(line):
    """A controller's parameter line in type-4 packets of 20 characters."""
    return [ctrl(4, line[i:i + 20]) for i in range(0, len(line), 20)]


def write(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"seed-{name}").write_bytes(data)


def ctrl_messages():
    seeds = {
        "position": position(3600 * 15 * 6, 54000 * 5.5, -5 * 3600, 3),
        "position-state-33": position(0, 648000, 324000, 33),
        "alert-goto-ext": ctrl(2, struct.pack("<BBHII", 0x8F, 0x05, 2, 0, 0) +
                               struct.pack("<II", wire(54000 * 12), wire(-324000))),
        "io-report": ctrl(3, struct.pack("<HHH", 4, 2, 0x00F0)),
        "emergency-state": ctrl(3, struct.pack("<HH", 6, 1)),
        "param-text": ctrl(4, b"Latitude = \"52d\\'\"\n"),
        "param-end": ctrl(4),
        "wrong-length": struct.pack("<HH", 20, 0) + b"\0" * 20,
    }
    for name, msg in seeds.items():
        write("ctrl_messages", name, b"\0" + msg)
    cseeds = {
        "goto": console(0, b"\0" * 8 + struct.pack("<II", wire(54000 * 12), wire(162000))),
        "buttons-track": console(2, struct.pack("<HH", 2, 0)),
        "calibrate": console(2, struct.pack("<HH", 4096, 0) + b"\0" * 4 +
                             struct.pack("<II", 1, 0xFFFFFFFF)),
        "io-direction": console(3, struct.pack("<HH", 2, 0x00AA)),
        "io-set": console(3, struct.pack("<HHH", 103, 1, 0x0F)),
        "emergency": console(3, struct.pack("<HH", 104, 1)),
        "calibrate-ref": console(3, struct.pack("<H", 105)),
        "param-request": console(4, struct.pack("<H", 1)),
        "param-text": console(4, struct.pack("<H", 2) + b"Name = Mountr"),
        "param-end": console(4, struct.pack("<H", 0)),
    }
    for name, msg in cseeds.items():
        write("ctrl_messages", "console-" + name, b"\1" + msg)


def planetarium_messages():
    goto = struct.pack("<HHQII", 20, 0, 0x1234, 0x80000000, 0x20000000)
    write("planetarium_messages", "goto-12h-45d", b"\0" + goto)
    write("planetarium_messages", "goto-type-1", b"\0" + struct.pack("<HHQII", 20, 1, 0, 1, 2))
    write("planetarium_messages", "position", b"\1" + position(1000, 2000, -3000, 4))


def framer():
    a, b = position(1, 2, 3, 3), ctrl(2, b"\x01\x01")
    write("framer", "controller-whole", b"\0\0" + a + b)
    write("framer", "controller-pieces", b"\0\3\5\17\1" + a + b + a)
    write("framer", "controller-garbage", b"\0\2\7\30" + a + b"\x07\x01zz\x18" + b + b"\x18\0\x09\0" + a)
    goto = struct.pack("<HHQII", 20, 0, 0, 5, 6)
    write("framer", "planetarium", b"\1\1\x09" + goto + goto)
    write("framer", "planetarium-bad-length", b"\1\0" + goto + struct.pack("<H", 200) + b"x" * 30)


def param_receive():
    lines = [b"[Mount]\n", b"Name = \"Sim \\\"one\\\"\"\n", b"Slew_Rate = 4\n",
             b"[Limits]\n", b"Sun_Check = True\n", b"Horizon = Yes\n", b"Flip = Off\n",
             b"Latitude = \"52d24\\'54\\\"\"\n"]
    text = b"".join(lines)
    digest = hashlib.md5(text).hexdigest().encode() + b"\n"

    def records(packets):
        out = b""
        for p in packets:
            body = p[4:24].rstrip(b"\0")
            out += bytes([len(body)]) + body
        return out

    good = [p for line in lines + [digest] for p in text_packets(line)] + [ctrl(4)]
    write("param_receive", "transfer", records(good))
    bad = [p for line in lines + [b"0" * 32 + b"\n"] for p in text_packets(line)] + [ctrl(4)]
    write("param_receive", "wrong-digest", records(bad))
    write("param_receive", "end-without-text", records([ctrl(4)]))
    write("param_receive", "link-lost", records(good[:3]) + b"\xff" + records(good))


def param_file():
    write("param_file", "comments-and-sections",
          b"; settings\r\n[Window]\r\nWindow_State = Maximized\r\nwindow_state = Minimized\r\n"
          b"[param]\nWarn_Time=7\n  Lat   =  45d00'00.0\"   \r\nTCP_Clients = 127.0.0.1;=;x\r\n"
          b"Object_File = " + b"x" * 200 + b"\r\nLong = a\rb\r\n")
    write("param_file", "empty", b"")


def io_config():
    write("io_config", "example", (DATA / "ioconfig.txt").read_bytes())
    write("io_config", "odd-lines",
          b"[G]\nlabel only\na:b:c\n&ITEM \n&other\nx:button:Go:notanumber:NONE\n"
          b"y:toggle:Off;On:-5:usbdome:extra\n[\n[x\n" + "ü".encode() * 130 + b"\n")


def elements():
    write("elements", "shipped", (DATA / "p_elem_t2.txt").read_bytes())
    write("elements", "malformed",
          b"# comment\nMars 1.5 0.09 1.8 355.4 336.0 49.5\n 0 0 0 0 0\n"
          b"venus 1e2 -0 1 2 3 4\r\n 1 2 3 4 5 6 7\nSaturn 1,5 0 0 0 0 0\n 0 0 0 0 0 0\nEarth")


def language():
    write("language", "shipped-de", (DATA / "mountrix_remote.de.lng").read_bytes())
    write("language", "odd-lines",
          "\ufeff[main_view]\nl_status = Zustand\nFormula=a=b+c\nEmpty=\nno equals sign\n"
          "%type\r\n\r\n[]\n[no close\n[a]b]\nControl_Status=A;B;;D;\n"
          "Twice=first\nTWICE=second\r\r\n%\u00df\u00e4 \U0001F52D\nStra\u00dfe=x\n"
          "Speeds=" .encode() + b";" * 20 + b"\n\xff\xfe=\x00\n=")


def catalogue():
    write("catalogue", "shipped-messier", (DATA / "messier.lst").read_bytes())
    head = (DATA / "objects.lst").read_bytes().split(b"\n")[:40]
    write("catalogue", "shipped-objects-head", b"\n".join(head) + b"\n")
    write("catalogue", "odd-lines",
          "\ufeffM_0 1h 2d before any header\n[Messier]\nM_42\t5h35m17.3s  -5d23'28.0\"\n"
          "   \t \nonly\ntwo words\nthree words here and more\r\n [not a header\n[\n[]\n"
          "[x\n[planets]\ncomputed\n[Messier]\nM3 13h42m11.2s 28d22'31.6\"\n"
          "trailing   \t\nM\u00fcnchen_\u00df 0h 0d\r\r\nlast 1h".encode())


def preselect():
    write("preselect", "saved",
          b"M_13 16h41m41.6s    36d27'40.7\"\r\nMars \r\nM_31 0h42m44.3s     41d16'09.0\"\r\n")
    write("preselect", "odd-lines",
          "\n  \t\none\ntwo words\nname ra dec and a comment\n[Header] 1h 2d\n"
          "_lead_ 1h\t\t-2d\r\nends   \t  \n\x01ctl\x01 1h\x01 2d\n"
          "\ufeffbom 1h 2d\nNGC_7000 20h59m17.1s 44d31'43.6\"".encode())


def param_set_file():
    write("param_set_file", "saved",
          b"# Mountrix Remote: controller parameter set\r\n[Mount]\r\n"
          b"Name = Observatory \"North\"; pier 2\r\nSlew_Rate = 4\r\n"
          b"Park_Dec = 90d00'00.0\"\r\nNote =\r\n[Limits]\r\nSun_Check = True\r\n[]\r\nLoose = 1\r\n")
    write("param_set_file", "odd-lines",
          "\ufeff; by hand\n  [ Limits ]  \nSun_Limit=20\nFormula = a=b\njust words\n = 3\n"
          "sun_limit = 25\n[a]b]\n[x = y\n[x] =\nin\rside = a\rb\x00c\n\u00df = \U0001F52D\n"
          "#[Mount]\n\n=".encode() + b"\xff\xfe = \x01\n")


if __name__ == "__main__":
    ctrl_messages()
    planetarium_messages()
    framer()
    param_receive()
    param_file()
    io_config()
    elements()
    language()
    catalogue()
    preselect()
    param_set_file()
