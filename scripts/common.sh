# Shared by scripts/run and scripts/test; sourced, not run.
# Every option is given, so a build folder configured by hand never changes what is built.

# build/: optimised (-O2) with debug info and assertions on (no NDEBUG), the application and benchmarks
# included. scripts/run gives users this build, scripts/test tests it.
plain_build_options=(
  -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g"
  -DQB_GUI=ON -DQB_BENCH=ON -DQB_SANITIZE=OFF -DQB_FUZZ=OFF -DQB_COVERAGE=OFF
)

# build-clang/: the application built by clang beside GCC's build/, so a warning only one compiler
# gives is caught; unoptimised, since it is compiled, not tested. Its compile database is the one
# scripts/check-tidy reads.
clang_build_options=(
  -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0
  -DQB_GUI=ON -DQB_BENCH=OFF -DQB_SANITIZE=OFF -DQB_FUZZ=OFF -DQB_COVERAGE=OFF
)
