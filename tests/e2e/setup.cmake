# The setup under Wine: a fresh prefix per case (copied from one made once),
# the launcher inside it on loopback stand-ins, read-only bind mounts.
kestrova_add_e2e(test_setup.py LOCKS loopback_servers TIMEOUT 1200)
