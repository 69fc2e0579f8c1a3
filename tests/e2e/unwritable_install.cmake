# Bind mounts inside the sandbox's own mount namespace make folders read-only.
kestrova_add_e2e(test_unwritable_install.py LOCKS drive_O loopback_servers TIMEOUT 600)
