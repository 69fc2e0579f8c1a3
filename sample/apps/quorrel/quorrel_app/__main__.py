"""python -m quorrel_app [gui | other arguments]"""
import sys

from quorrel_app import __version__


def run_gui():
    import tkinter as tk

    root = tk.Tk()
    root.title(f"Quorrel {__version__}")
    tk.Label(root, text="Quorrel is running.", padx=40, pady=30).pack()
    tk.Button(root, text="Close", command=root.destroy).pack(pady=(0, 20))
    root.mainloop()
    return 0


def main(argv):
    if not argv or argv[0] == "gui":
        return run_gui()
    print(f"Quorrel {__version__}: {' '.join(argv)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
