# Run-time protections for every Windows program built here, except the
# stand-ins for other people's programs (target property KESTROVA_FOREIGN),
# which keep starting like the programs they imitate.
set(kestrova_hardened "$<NOT:$<BOOL:$<TARGET_PROPERTY:KESTROVA_FOREIGN>>>")
# Stack protector: libssp comes in statically (-static), so __stack_chk_fail
# lives in the exe, not in libssp-0.dll. _FORTIFY_SOURCE=2 is the highest
# level mingw-w64 10's headers know; they check it only when optimizing.
add_compile_options("$<${kestrova_hardened}:-fstack-protector-strong;-D_FORTIFY_SOURCE=2>")
add_link_options("$<${kestrova_hardened}:-fstack-protector-strong>")
# libssp seeds its guard through a cryptographic provider that costs every
# start dearly; each program carries a cheaper seeding of the same strength.
add_library(kestrova_stack_guard OBJECT ${CMAKE_SOURCE_DIR}/src/platform/stack_guard.cpp)
link_libraries("$<$<AND:${kestrova_hardened},$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:kestrova_stack_guard>")
# ASLR with 64-bit entropy, DEP, terminal-server aware. binutils 2.40 sets the
# first three by default; they are spelled out so that a linker changing its
# defaults cannot drop them. It has no switch for the CET shadow-stack flag.
add_link_options(LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--tsaware)
