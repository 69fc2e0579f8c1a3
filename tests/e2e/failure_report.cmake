# Its launcher tries the loopback download bases: another suite's servers on
# those ports would count its three attempts as their own downloads.
kestrova_add_e2e(test_failure_report.py LOCKS drive_E loopback_servers)
