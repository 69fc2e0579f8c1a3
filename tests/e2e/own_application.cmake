kestrova_add_e2e(test_own_application.py LOCKS drive_N loopback_servers TIMEOUT 600)
kestrova_add_e2e(test_try_app.py)
