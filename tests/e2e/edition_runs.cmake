# Runs expect nothing to listen on the loopback download and probe ports
# unless they open a probe listener themselves.
kestrova_add_e2e(test_edition_runs.py LOCKS drive_F loopback_servers)
