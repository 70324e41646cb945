# SEAWATER_BUILD_OCTAVE=AUTO decides at every configure: a first configure
# where mkoctfile cannot be found (a fresh machine, before octave-dev is
# installed) leaves the binding out, and the next one, where it can, builds
# it. ON or OFF, once given, stands.
#   cmake -DSOURCE_DIR=... -DWORK=... -DMKOCTFILE=... -P octave_default.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
# A PATH of every program beside mkoctfile but mkoctfile itself (by the
# shell: names such as "[" are not CMake's to list).
get_filename_component(_dir ${MKOCTFILE} DIRECTORY)
execute_process(COMMAND sh -c "for p in \"$1\"/*; do case \"\${p##*/}\" in mkoctfile*) ;; \
*) ln -s \"$p\" \"$2/\" ;; esac; done" sh ${_dir} ${WORK}/bin RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR EXISTS ${WORK}/bin/mkoctfile OR NOT EXISTS ${WORK}/bin/cmake)
  message(FATAL_ERROR "could not make a PATH without mkoctfile")
endif()

function(configure expected)
  execute_process(COMMAND ${launch} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/build ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configure ${ARGN} failed:\n${out}\n${err}")
  endif()
  string(REGEX MATCH "Octave binding: [^\n]*" said "${out}")
  if(NOT said STREQUAL "Octave binding: ${expected}")
    message(FATAL_ERROR "configure ${ARGN}: \"${said}\", expected \"Octave binding: ${expected}\"")
  endif()
  # And the build has the MEX file's target exactly when it says so.
  file(READ ${WORK}/build/Makefile makefile)
  string(FIND "${makefile}" "seawater_octave" at)
  if(expected MATCHES "^ON" AND at EQUAL -1)
    message(FATAL_ERROR "configure ${ARGN}: no seawater_octave target")
  elseif(expected MATCHES "^OFF" AND NOT at EQUAL -1)
    message(FATAL_ERROR "configure ${ARGN}: a seawater_octave target")
  endif()
endfunction()

# Without mkoctfile on the PATH, nor in the system's own directories.
set(launch ${CMAKE_COMMAND} -E env PATH=${WORK}/bin)
configure("OFF (SEAWATER_BUILD_OCTAVE is AUTO)" -DSEAWATER_BUILD_TESTS=OFF -DSEAWATER_BUILD_TOOL=OFF
          -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF)
# Then with it, as after apt-get install octave-dev: the same build directory.
set(launch "")
configure("ON (SEAWATER_BUILD_OCTAVE is AUTO)" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=ON)
# The user's OFF stands at the next configure, and so does ON.
configure("OFF (SEAWATER_BUILD_OCTAVE is OFF)" -DSEAWATER_BUILD_OCTAVE=OFF)
configure("OFF (SEAWATER_BUILD_OCTAVE is OFF)")
configure("ON (SEAWATER_BUILD_OCTAVE is ON)" -DSEAWATER_BUILD_OCTAVE=ON)
configure("ON (SEAWATER_BUILD_OCTAVE is ON)")
file(REMOVE_RECURSE ${WORK})
