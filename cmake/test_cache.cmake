# Where scripts/commands/install-deps.sh keeps what the tests fetch once (uv's wheel,
# the locked wheels, the Debian 13 root with Wine 10): KESTROVA_CACHE_DIR,
# else $XDG_CACHE_HOME/kestrova, else ~/.cache/kestrova.
if(DEFINED ENV{KESTROVA_CACHE_DIR})
  set(KESTROVA_TEST_CACHE "$ENV{KESTROVA_CACHE_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(KESTROVA_TEST_CACHE "$ENV{XDG_CACHE_HOME}/kestrova")
else()
  set(KESTROVA_TEST_CACHE "$ENV{HOME}/.cache/kestrova")
endif()
