"""Inkwell: a scratch pad, the second sample application."""
import os

__version__ = os.environ.get("KESTROVA_APP_VERSION", "0.0.0")
