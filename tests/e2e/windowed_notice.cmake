# No servers of its own, but its first start reaches the test mirrors' ports,
# where another suite's servers would answer and count the certificate check.
kestrova_add_e2e(test_windowed_notice.py LOCKS drive_V loopback_servers)
