"""Quorrel: the sample application shipped beside Quorrel.exe."""
import os

__version__ = os.environ.get("KESTROVA_APP_VERSION", "0.0.0")
