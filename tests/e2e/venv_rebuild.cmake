kestrova_add_e2e(test_venv_rebuild.py LOCKS drive_M loopback_servers TIMEOUT 600)
