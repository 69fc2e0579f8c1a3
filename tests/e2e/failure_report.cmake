kestrova_add_e2e(test_failure_report.py LOCKS drive_E)
