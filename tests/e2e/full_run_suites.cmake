kestrova_add_e2e(test_full_run.py LOCKS drive_P loopback_servers TIMEOUT 600)
kestrova_add_e2e(test_faults.py LOCKS drive_Q loopback_servers TIMEOUT 600)
kestrova_add_e2e(test_source_files.py LOCKS drive_W loopback_servers TIMEOUT 900)
kestrova_add_e2e(test_locked_dependencies.py LOCKS drive_K loopback_servers TIMEOUT 600)
