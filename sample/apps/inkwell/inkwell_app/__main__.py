"""python -m inkwell_app [gui | text to note]"""
import sys

from inkwell_app import __version__


def run_gui():
    import tkinter as tk

    root = tk.Tk()
    root.title(f"Inkwell {__version__}")
    pad = tk.Text(root, width=48, height=12)
    pad.insert("1.0", "Inkwell is running.\n")
    pad.pack(padx=10, pady=10)
    root.mainloop()
    return 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if not args or args[0] == "gui":
        sys.exit(run_gui())
    print(f"Inkwell {__version__} noted: {' '.join(args)}")

