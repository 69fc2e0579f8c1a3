kestrova_add_e2e(test_app_launch.py LOCKS drive_L)
