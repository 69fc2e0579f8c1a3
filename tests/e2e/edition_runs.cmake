kestrova_add_e2e(test_edition_runs.py LOCKS drive_F port_47480)
