kestrova_add_e2e(test_bundle_runs.py LOCKS drive_R loopback_servers TIMEOUT 600)
