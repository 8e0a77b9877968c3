# Shared by scripts/run and scripts/test; sourced, not run.
# Every option is given, so a build folder configured by hand never changes what is built.

# build/: optimised with debug info and assertions on, the application and benchmarks included.
plain_build_options=(
  -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g"
  -DQB_GUI=ON -DQB_BENCH=ON -DQB_SANITIZE=OFF -DQB_FUZZ=OFF
)
