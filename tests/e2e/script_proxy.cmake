# Runs in a Wine prefix of its own (the user's proxy settings live in its
# registry), with drive V mapped as in the test prefix.
kestrova_add_e2e(test_script_proxy.py LOCKS drive_V loopback_servers TIMEOUT 600)
