# The catalogue the tests link, on loopback hosts.
# Ports: 47443 GitHub, 47444 first proxy, 47445 second proxy (local HTTPS
# servers); probe targets 127.0.0.3 (domestic) and 127.0.0.2 (international)
# on port 47480.
set(KESTROVA_TEST_GITHUB_HOST "localhost:47443")
set(KESTROVA_TEST_PROXY1_HOST "localhost:47444")
set(KESTROVA_TEST_PROXY2_HOST "localhost:47445")
set(KESTROVA_TEST_PYPI_MIRROR_HOST "127.0.0.3")
set(KESTROVA_TEST_PYPI_HOST "127.0.0.2")
set(KESTROVA_TEST_PROBE_PORT "47480")
