kestrova_add_e2e(test_windowed_notice.py LOCKS drive_V)
