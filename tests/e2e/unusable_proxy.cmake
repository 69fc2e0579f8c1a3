# Shares drive I with the uv download suite; the lock keeps them apart.
kestrova_add_e2e(test_unusable_proxy.py LOCKS drive_I loopback_servers TIMEOUT 600)
