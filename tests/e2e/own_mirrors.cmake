# A launcher built with a company's own mirror set baked in, on a loopback
# stand-in of the company's repository manager; the suite drives it and the
# plain end-to-end launcher with a [mirror] table beside it.
kestrova_add_launcher(QuorrelMirrorE2E ${E2E_HOSTS} ${KESTROVA_TEST_APP}
  MIRROR_UV_BASES "https://localhost:47446/repository/built/uv"
  MIRROR_INDEX "https://localhost:47446/repository/built/pypi/simple/"
  MIRROR_PYTHON "https://localhost:47446/repository/built/python"
  MIRROR_LABEL "集团")
add_dependencies(QuorrelMirrorE2E_catalogue e2e_uv_archive)
kestrova_add_e2e(test_own_mirrors.py LOCKS drive_M loopback_servers TIMEOUT 600)
