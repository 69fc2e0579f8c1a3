kestrova_add_e2e(test_uv_download.py LOCKS drive_I loopback_servers TIMEOUT 900)
