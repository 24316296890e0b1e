# Toolchain for the WebAssembly module: clang 14 and wasm-ld targeting
# wasm32-wasi, with Debian's wasi-libc and wasm32 libc++.
#
#   cmake -S . -B build-wasm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
#
# Debian installs no ready sysroot: wasi-libc's headers are in
# /usr/include/wasm32-wasi and its libraries in /usr/lib/wasm32-wasi. A
# sysroot of /usr would put the host's own /usr/include on the search path
# too, so the build makes a private sysroot holding links to just those two
# folders, and a folder holding a link to fast_float's headers alone.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})  # Platform/WASI.cmake

set(KESVO_LLVM_VERSION 14 CACHE STRING "LLVM version of the WebAssembly toolchain")
set(CMAKE_C_COMPILER clang-${KESVO_LLVM_VERSION})
set(CMAKE_CXX_COMPILER clang++-${KESVO_LLVM_VERSION})
set(CMAKE_AR llvm-ar-${KESVO_LLVM_VERSION})
set(CMAKE_RANLIB llvm-ranlib-${KESVO_LLVM_VERSION})
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# The compiler checks run in projects of their own, with another binary
# folder: they get the main build's folder of links.
if(NOT KESVO_WASI_ROOT)
  set(KESVO_WASI_ROOT ${CMAKE_BINARY_DIR}/wasi)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESVO_WASI_ROOT)

set(KESVO_WASI_PREFIX /usr CACHE PATH "prefix of wasi-libc's include/wasm32-wasi and lib/wasm32-wasi")
foreach(part include lib)
  if(NOT IS_DIRECTORY ${KESVO_WASI_PREFIX}/${part}/wasm32-wasi)
    message(FATAL_ERROR "${KESVO_WASI_PREFIX}/${part}/wasm32-wasi is missing (install wasi-libc)")
  endif()
  if(NOT EXISTS ${KESVO_WASI_ROOT}/sysroot/${part}/wasm32-wasi)
    file(MAKE_DIRECTORY ${KESVO_WASI_ROOT}/sysroot/${part})
    file(CREATE_LINK ${KESVO_WASI_PREFIX}/${part}/wasm32-wasi ${KESVO_WASI_ROOT}/sysroot/${part}/wasm32-wasi SYMBOLIC)
  endif()
endforeach()
set(CMAKE_SYSROOT ${KESVO_WASI_ROOT}/sysroot)

# fast_float is header-only and target-neutral: the host's copy serves.
if(NOT EXISTS ${KESVO_WASI_ROOT}/fast_float/fast_float)
  foreach(dir /usr/include /usr/local/include)
    if(EXISTS ${dir}/fast_float/fast_float.h)
      file(MAKE_DIRECTORY ${KESVO_WASI_ROOT}/fast_float)
      file(CREATE_LINK ${dir}/fast_float ${KESVO_WASI_ROOT}/fast_float/fast_float SYMBOLIC)
      break()
    endif()
  endforeach()
endif()
if(EXISTS ${KESVO_WASI_ROOT}/fast_float/fast_float/fast_float.h)
  set(FAST_FLOAT_INCLUDE_DIR ${KESVO_WASI_ROOT}/fast_float CACHE PATH "folder holding fast_float/fast_float.h")
endif()

# Look for libraries and headers in the sysroot only; programs on the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
