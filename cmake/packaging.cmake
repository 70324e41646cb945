# Debian packages with CPack: libseawater1 (the shared object), libseawater-dev
# (header, CMake package, pkg-config file, Fortran module) and seawater-tools
# (the command). Build them from a build configured with the deb preset:
#   cmake --workflow --preset deb && (cd build/deb && cpack -G DEB)
set(_sw_doc ${CMAKE_INSTALL_DATADIR}/doc)
set(_sw_packages libseawater1 libseawater-dev seawater-tools)
set(_sw_components runtime development tools)

# Each package carries the copyright and a compressed changelog; the tools
# their manual page. The first two are Debian's, for the packages alone:
# cmake --install leaves them out (CPack installs each component by name,
# and so takes them).
set(_sw_pack ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_sw_pack})
find_program(SEAWATER_GZIP gzip)
if(SEAWATER_GZIP)
  execute_process(COMMAND ${SEAWATER_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
                  OUTPUT_FILE ${_sw_pack}/changelog.Debian.gz)
  foreach(package component IN ZIP_LISTS _sw_packages _sw_components)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_sw_pack}/changelog.Debian.gz
            DESTINATION ${_sw_doc}/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
  if(SEAWATER_BUILD_TOOL)
    # The manual page, its options and steps made from their declarations.
    add_custom_command(
      OUTPUT ${_sw_pack}/seawater.1.gz
      COMMAND seawater_manual ${PROJECT_SOURCE_DIR}/packaging/seawater.1.in > ${_sw_pack}/seawater.1
      COMMAND ${SEAWATER_GZIP} -9 -n -f ${_sw_pack}/seawater.1
      DEPENDS seawater_manual ${PROJECT_SOURCE_DIR}/packaging/seawater.1.in
      COMMENT "The manual page")
    add_custom_target(seawater_manual_page ALL DEPENDS ${_sw_pack}/seawater.1.gz)
    install(FILES ${_sw_pack}/seawater.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endif()
endif()

set(CPACK_PACKAGE_NAME seawater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The seawater developers")
set(CPACK_PACKAGE_CONTACT "seawater maintainers <maintainers@users.noreply.c-seed-da32a51f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seawater properties: EOS-80, PSS-78, UNESCO 1983")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${_sw_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libseawater1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig by trigger, and no maintainer scripts: a package with a postrm,
# even an empty one, stays behind in the "rc" state after apt remove,
# waiting for a purge. CPack writes an ldconfig postinst and postrm for a
# shared library unless the package names its own; these two names stand
# for none (no such files: nothing is added).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers
                                               ${_sw_pack}/none/postinst ${_sw_pack}/none/postrm)
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
       "seawater properties (EOS-80, PSS-78, UNESCO 1983): shared library\n"
       "Sixteen pure functions with C linkage: EOS-80 density and the anomaly route,\n"
       "PSS-78 practical salinity and its inverse, specific heat, freezing point,\n"
       "adiabatic gradient, depth, speed of sound and oxygen saturation.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libseawater-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libseawater1 (= ${PROJECT_VERSION}-1)")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
       "seawater properties (EOS-80, PSS-78, UNESCO 1983): development files\n"
       "The C header, the CMake package (seawater::seawater, seawater::fortran), the\n"
       "pkg-config file and the Fortran module of the seawater library.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME seawater-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libseawater1 (>= ${PROJECT_VERSION})")
string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION
       "seawater properties (EOS-80, PSS-78, UNESCO 1983): the seawater command\n"
       "Reduces CTD casts (CSV or Sea-Bird .cnv) to salinity, density, potential\n"
       "temperature and density, sound speed, depth, N2 and more, and bins them.")
# The tools' dependency on libseawater1 is stated above: the library is not
# installed on the build machine for dpkg-shlibdeps to find.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src)

include(CPack)
