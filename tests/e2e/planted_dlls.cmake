kestrova_add_e2e(test_planted_dlls.py LOCKS drive_J loopback_servers TIMEOUT 600)
