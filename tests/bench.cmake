# Benchmark programs, built with the tests and run on demand from bench/.
add_executable(source_digest_bench ${CMAKE_SOURCE_DIR}/bench/source_digest_bench.cpp)
target_link_options(source_digest_bench PRIVATE -municode)
target_link_libraries(source_digest_bench PRIVATE QuorrelLoopback_catalogue)
