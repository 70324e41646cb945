# Installs the built project into a scratch prefix, then builds and runs the
# consumer against it twice: with find_package, and with pkg-config; and the
# Fortran consumer through seawater::fortran when the module was built.
# -DBUILD_DIR=<build tree> -DSOURCE_DIR=<consumer source> -DWORK=<scratch dir>
#  -DCC=<C compiler> [-DFORTRAN_SOURCE_DIR=<Fortran consumer source>]
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
macro(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endmacro()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# The Debian packages' copyright and changelog are theirs alone.
file(GLOB_RECURSE debian_docs ${prefix}/*/copyright ${prefix}/*/changelog.Debian.gz)
if(debian_docs OR EXISTS ${prefix}/share/doc)
  message(FATAL_ERROR "cmake --install put the Debian packages' files under the prefix: ${debian_docs}")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/build -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${WORK}/build/consumer_c)
run(${WORK}/build/consumer_cpp)

find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB_RECURSE pcs ${prefix}/*/seawater.pc)
list(GET pcs 0 pc)
get_filename_component(pcdir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs seawater OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find seawater in ${pcdir}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} -std=c99 -Wall -Wextra -Wpedantic -Werror ${SOURCE_DIR}/main.c ${flags} -lm -o ${WORK}/consumer_pc)
set(ENV{LD_LIBRARY_PATH} "${pcdir}/..")
run(${WORK}/consumer_pc)

if(FORTRAN_SOURCE_DIR)
  run(${CMAKE_COMMAND} -S ${FORTRAN_SOURCE_DIR} -B ${WORK}/fortran -DCMAKE_PREFIX_PATH=${prefix}
      -DCMAKE_BUILD_TYPE=Release)
  run(${CMAKE_COMMAND} --build ${WORK}/fortran)
  run(${WORK}/fortran/consumer_fortran)
endif()
