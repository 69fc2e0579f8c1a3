# What uv would do beyond the launcher's hand: traces outside the install,
# settings files from the working folder.
kestrova_add_e2e(test_uv_settings.py LOCKS drive_U loopback_servers TIMEOUT 600)
