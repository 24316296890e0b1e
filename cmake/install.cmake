# Install rules: the header, both libraries, the kesvo tool, the rule-pack
# schema, a pkg-config file and a CMake package, so that a host finds the
# engine with either
#   pkg-config --cflags --libs kesvo
# or
#   find_package(Kesvo 0.1 REQUIRED)
#   target_link_libraries(host PRIVATE Kesvo::engine)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KESVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kesvo)

install(FILES ${KESVO_PUBLIC_INCLUDE_DIR}/kesvo_engine.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/engine/schema/rule-pack.schema.json
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kesvo COMPONENT dev)

# The installed targets name the header's folder; the build tree names the
# source folder (engine/CMakeLists.txt).
foreach(target kesvo_engine kesvo_engine_static)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()

install(TARGETS kesvo_engine kesvo_engine_static EXPORT KesvoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# The tool carries the engine inside (it links the static library), so it
# runs from any prefix without a run-time path.
if(TARGET kesvo)
  install(TARGETS kesvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()

install(EXPORT KesvoTargets NAMESPACE Kesvo:: FILE KesvoTargets.cmake
  DESTINATION ${KESVO_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KesvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KesvoConfig.cmake INSTALL_DESTINATION ${KESVO_CMAKE_DIR})
# 0.x releases are compatible within a minor version only; from 1.0 on,
# within a major version.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(compatibility SameMinorVersion)
else()
  set(compatibility SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KesvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY ${compatibility})
install(FILES ${PROJECT_BINARY_DIR}/KesvoConfig.cmake ${PROJECT_BINARY_DIR}/KesvoConfigVersion.cmake
  DESTINATION ${KESVO_CMAKE_DIR} COMPONENT dev)

# pkg-config: kesvo.pc names the shared library; kesvo-static.pc the static
# one by its path (a -l flag would pick the shared library lying next to
# it), followed by what it needs besides for a host linked by the C
# compiler: the C++ runtime and the thread library. kesvo.pc lists the same
# as private libraries, for a host linked with -static throughout.
set(KESVO_PC_PRIVATE_LIBS "")
foreach(lib IN LISTS KESVO_CXX_RUNTIME)
  string(APPEND KESVO_PC_PRIVATE_LIBS " -l${lib}")
endforeach()
# A C library with the threads built in (glibc 2.34 and later) leaves
# CMAKE_THREAD_LIBS_INIT empty; -pthread is right for every other as well.
if(CMAKE_THREAD_LIBS_INIT)
  string(APPEND KESVO_PC_PRIVATE_LIBS " ${CMAKE_THREAD_LIBS_INIT}")
elseif(CMAKE_USE_PTHREADS_INIT)
  string(APPEND KESVO_PC_PRIVATE_LIBS " -pthread")
endif()
string(STRIP "${KESVO_PC_PRIVATE_LIBS}" KESVO_PC_PRIVATE_LIBS)
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(KESVO_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(KESVO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(KESVO_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(KESVO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
# The prefix is the one given to `cmake --install --prefix`, known only then:
# the first pass keeps its placeholder for the second, at install time.
set(KESVO_PC_PREFIX "@KESVO_PC_PREFIX@")
foreach(pc kesvo kesvo-static)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc.in @ONLY)
  install(CODE "
    set(KESVO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/${pc}.pc.in\" \"${PROJECT_BINARY_DIR}/${pc}.pc\" @ONLY)
  " COMPONENT dev)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()
