kestrova_add_e2e(test_python_links.py LOCKS drive_H loopback_servers TIMEOUT 600)
