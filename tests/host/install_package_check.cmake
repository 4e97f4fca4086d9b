# Installs the built project into a fresh temporary prefix, checks what was installed, then builds
# and runs a small C host against it: once through find_package, once through pkg-config.
# Inputs: BUILD_DIR, CONSUMER_DIR, C_COMPILER, LIBDIR, VERSION, SANITIZE.
cmake_minimum_required(VERSION 3.25)

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp_root "$ENV{TMPDIR}")
else()
  set(temp_root "/tmp")
endif()
string(RANDOM LENGTH 12 token)
set(work "${temp_root}/fennow-install-${token}")
set(prefix "${work}/prefix")
file(MAKE_DIRECTORY "${work}")

set(extra_flags "")
if(SANITIZE)
  # The installed library carries the sanitizer runtime; the host must be built with it too.
  set(extra_flags "-fsanitize=address,undefined")
endif()

run_checked(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

string(REGEX MATCH "^[0-9]+" major "${VERSION}")
foreach(file
    "${LIBDIR}/libFennowModel.so"
    "${LIBDIR}/libFennowModel.so.${major}"
    "${LIBDIR}/libFennowModel.so.${VERSION}"
    "include/fennow/FennowModel.h"
    "${LIBDIR}/cmake/FennowModel/FennowModelConfig.cmake"
    "${LIBDIR}/cmake/FennowModel/FennowModelConfigVersion.cmake"
    "${LIBDIR}/cmake/FennowModel/FennowModelTargets.cmake"
    "${LIBDIR}/pkgconfig/FennowModel.pc")
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "Not installed: ${file}")
  endif()
endforeach()
if(NOT IS_SYMLINK "${prefix}/${LIBDIR}/libFennowModel.so")
  message(FATAL_ERROR "libFennowModel.so is not a link to the versioned library")
endif()
file(GLOB_RECURSE internal_files "${prefix}/*fennow_internal*")
if(internal_files)
  message(FATAL_ERROR "The internal library was installed: ${internal_files}")
endif()

# find_package(FennowModel) and the FennowModel::FennowModel target.
run_checked(${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${work}/build" "-DCMAKE_PREFIX_PATH=${prefix}"
  "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${extra_flags}"
  "-DCMAKE_EXE_LINKER_FLAGS=${extra_flags}")
run_checked(${CMAKE_COMMAND} --build "${work}/build")
run_checked("${work}/build/consumer")
message(STATUS "find_package host: ${run_output}")

# pkg-config, as a host without CMake links the library.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(pc_env ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig")
  run_checked(${pc_env} ${PKG_CONFIG} --modversion FennowModel)
  string(STRIP "${run_output}" pc_version)
  if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config version ${pc_version}, expected ${VERSION}")
  endif()
  run_checked(${pc_env} ${PKG_CONFIG} --cflags --libs FennowModel)
  string(STRIP "${run_output}" pc_flags)
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  separate_arguments(extra_list UNIX_COMMAND "${extra_flags}")
  run_checked(${C_COMPILER} -std=c11 -Wall -Wextra -Wpedantic -Werror ${extra_list}
    "${CONSUMER_DIR}/main.c" ${pc_flags} "-Wl,-rpath,${prefix}/${LIBDIR}" -o "${work}/consumer_pc")
  run_checked("${work}/consumer_pc")
  message(STATUS "pkg-config host: ${run_output}")
endif()

file(REMOVE_RECURSE "${work}")
