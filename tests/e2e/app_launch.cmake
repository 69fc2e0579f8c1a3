# No servers of its own, but its first starts reach the test mirrors' ports,
# where another suite's servers would answer and count the certificate check.
kestrova_add_e2e(test_app_launch.py LOCKS drive_L loopback_servers)
