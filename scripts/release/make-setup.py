#!/usr/bin/env python3
"""Builds the per-user setup of a release with makensis.

make-setup.py --stage <dir> --exe-name <name.exe> --app-id <id> --name <display name>
              --version <v> --company <c> --identity <manifest identity> --icon <ico>
              --out <setup.exe> [--nsis-script <setup.nsi>]
              [--sign-script <sign-exe.cmake> --osslsigncode <tool> --pkcs12 <file>
               --password-file <file> [--timestamp-url <url>] [--epoch-file <file>]]

<stage> holds what is installed: <name.exe>, apps/<id>/ and, when the
release has one, bundle/. The defines (and the signing script) go to a
scratch folder; makensis writes <out>.partial, which becomes <out> only once
it is complete (and signed).
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]


def nsis_string(text):
    """Text as an NSIS double-quoted string: $ and " escaped, no line breaks."""
    if "\n" in text or "\r" in text:
        raise ValueError(f"line break in {text!r}")
    return '"' + text.replace("$", "$$").replace('"', '$\\"') + '"'


def size_kib(stage, exe_name, app_id):
    files = [stage / exe_name]
    for folder in (stage / "apps" / app_id, stage / "bundle"):
        if folder.is_dir():
            files += [p for p in folder.rglob("*") if p.is_file()]
    return (sum(p.stat().st_size for p in files) + 1023) // 1024


def sign_script(args, scratch):
    """A shell script signing the file it is given, as the exe is signed."""
    command = ["cmake", f"-DTOOL={args.osslsigncode}", "-DIN=$1", "-DOUT=$1", f"-DPKCS12={args.pkcs12}",
               f"-DPASSWORD_FILE={args.password_file}", f"-DTIMESTAMP_URL={args.timestamp_url}",
               f"-DDESCRIPTION={args.name}"]
    if args.epoch_file:
        command.append(f"-DSIGNING_TIME={int(args.epoch_file.read_text().strip())}")
    command += ["-P", str(args.sign_script)]
    quoted = " ".join('"-DIN=$1"' if c == "-DIN=$1" else '"-DOUT=$1"' if c == "-DOUT=$1" else shlex.quote(c)
                      for c in command)
    script = scratch / "sign.sh"
    script.write_text("#!/bin/sh\nexec " + quoted + "\n", encoding="utf-8")
    return script


def main():
    parser = argparse.ArgumentParser()
    for name in ("stage", "icon", "out"):
        parser.add_argument(f"--{name}", type=Path, required=True)
    for name in ("exe-name", "app-id", "name", "version", "company", "identity"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--nsis-script", type=Path, default=SOURCE_DIR / "res" / "setup.nsi")
    parser.add_argument("--makensis", default="makensis")
    parser.add_argument("--sign-script", type=Path)
    parser.add_argument("--osslsigncode")
    parser.add_argument("--pkcs12")
    parser.add_argument("--password-file")
    parser.add_argument("--timestamp-url", default="")
    # The release's source date: the signing time, so that a signature without
    # a time stamp is the same in every build.
    parser.add_argument("--epoch-file", type=Path)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        build(args, Path(scratch))


def build(args, scratch):
    stage = args.stage.resolve()
    out = args.out.resolve()
    partial = out.with_name(out.name + ".partial")
    defines = scratch / "setup-defines.nsh"
    has_bundle = (stage / "bundle").is_dir()
    values = {
        "APP_NAME": args.name, "APP_ID": args.app_id, "EXE": args.exe_name, "VERSION": args.version,
        "COMPANY": args.company,
        "UNINST_KEY": f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{args.identity}",
        "STAGE": str(stage), "ICON": str(args.icon.resolve()), "OUTFILE": str(partial),
    }
    lines = [f"!define {k} {nsis_string(v)}" for k, v in values.items()]
    lines += [f"!define HAS_BUNDLE {1 if has_bundle else 0}",
              f"!define SIZE_KB {size_kib(stage, args.exe_name, args.app_id)}"]
    if args.pkcs12:
        script = sign_script(args, scratch)
        lines.append(f"!define SIGN_COMMAND {nsis_string(f'sh {shlex.quote(str(script))} %1')}")
    defines.write_text("\n".join(lines) + "\n", encoding="utf-8-sig")

    for stale in (out, partial):
        stale.unlink(missing_ok=True)
    env = dict(os.environ, LC_ALL="C.UTF-8")
    result = subprocess.run([args.makensis, "-V2", "-INPUTCHARSET", "UTF8", f"-DDEFINES={defines}",
                             str(args.nsis_script.resolve())], env=env)
    if result.returncode != 0 or not partial.is_file():
        partial.unlink(missing_ok=True)
        sys.exit(f"makensis failed ({result.returncode})")
    os.replace(partial, out)

if __name__ == "__main__":
    main()
