"""DLLs dropped beside the launcher: copies of winhttp.dll, bcrypt.dll and
ws2_32.dll that leave a marker when loaded. Wine, told to prefer a DLL found
beside the program, loads them into a program that keeps the usual search
order; a first start of the launcher, which probes and downloads, takes
System32's winhttp.dll and ws2_32.dll and leaves no marker, and its error
texts never come from a planted winhttp.dll's message table.

bcrypt.dll is planted only beside the control program: Wine's own winhttp.dll
resolves its delay-loaded crypt32.dll without the process's default DLL
directories, and crypt32's import of bcrypt.dll then comes from beside the
exe (Windows applies the default directories to those loads as well)."""
import shutil
import unittest

from harness import FIXTURES_DIR, run_windows
from scenario import ScenarioTest, e2e_install

PLANTED = FIXTURES_DIR / "planted_dll"
DLLS = ("winhttp", "bcrypt", "ws2_32")
BESIDE_LAUNCHER = ("winhttp", "ws2_32")
# Wine's own default, plus native-first for the three.
OVERRIDES = {"WINEDLLOVERRIDES": "mscoree,mshtml=;winhttp,bcrypt,ws2_32=n,b"}


def plant(folder, dlls=DLLS):
    for dll in dlls:
        shutil.copy(PLANTED / f"{dll}.dll", folder / f"{dll}.dll")


def markers(folder):
    return sorted(p.name for p in folder.iterdir() if p.suffix == ".loaded")


class PlantedDllTest(ScenarioTest):
    DRIVE = "j"

    def test_the_usual_search_order_loads_them_from_beside_the_program(self):
        folder = self.drive.root / "control"
        folder.mkdir()
        shutil.copy(PLANTED / "dll_control.exe", folder / "dll_control.exe")
        plant(folder)
        exe = folder / "dll_control.exe"
        result = run_windows(exe, env=OVERRIDES, exe_win=self.drive.win(exe))
        self.assertEqual(result.code, 0, result.text)
        self.assertEqual(markers(folder), [f"{dll}.loaded" for dll in sorted(DLLS)])

    def test_error_texts_never_come_from_a_planted_winhttp_dll(self):
        folder = self.drive.root / "messages"
        folder.mkdir()
        exe = folder / "message_text.exe"
        shutil.copy(PLANTED / "message_text.exe", exe)
        plant(folder, ("winhttp",))
        result = run_windows(exe, env=OVERRIDES, exe_win=self.drive.win(exe))
        self.assertEqual(result.code, 0, result.text)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "A connection with the server could not be established. (os error 12029)",
            "planted winhttp.dll text"])
        # Read as data: nothing of it ran.
        self.assertEqual(markers(folder), [])

    def test_a_first_start_that_probes_and_downloads_loads_none_of_them(self):
        world = self.make_world()
        undisturbed = world.run(e2e_install(self.drive, name="planted"), env=OVERRIDES)
        self.assertEqual(undisturbed.code, 0, undisturbed.text)
        self.assertIn("自动探测", undisturbed.text)
        self.assertEqual(world.downloads(), 1)
        self.drive.clear()

        install = e2e_install(self.drive, name="planted")
        plant(install.path, BESIDE_LAUNCHER)
        result = world.run(install, env=OVERRIDES)
        self.assertEqual((result.code, result.stderr), (undisturbed.code, undisturbed.stderr))
        self.assertEqual(world.downloads(), 2)
        self.assertEqual(markers(install.path), [])


if __name__ == "__main__":
    unittest.main()
