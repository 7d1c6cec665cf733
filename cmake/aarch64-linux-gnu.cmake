# The arm64 build from an x86-64 Debian machine: Debian's cross compiler and the :arm64
# libraries of multiarch (scripts/deps.sh --arm64 installs them), the programs and the tests
# run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch: the libraries in /usr/lib/aarch64-linux-gnu, the headers where the native ones are.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
# The tests' discovery and the tools the tests start run under the emulator; multiarch's
# loader and libraries are where an arm64 machine has them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
