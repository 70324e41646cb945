# Fails while docs/command.md is not the page the options' declarations
# make now: an option added, renamed or reworded without the page made
# again. The page made is left in MADE, to compare.
# -DGENERATOR=<seawater_manual> -DTEMPLATE=<tools/command.md.in> -DPAGE=<docs/command.md>
# -DMADE=<file>
# A page left from a run before is not this run's.
file(REMOVE ${MADE})
execute_process(COMMAND ${GENERATOR} ${TEMPLATE} ${MADE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} ${TEMPLATE} ${MADE} failed (${rc})")
endif()
file(READ ${MADE} made)
file(READ ${PAGE} page)
if(NOT made STREQUAL page)
  message(FATAL_ERROR "${PAGE} is not what the options' declarations make now "
                      "(diff ${PAGE} ${MADE}); make it again with:\n"
                      "  cmake --build --preset test --target command_reference\n"
                      "(or sh scripts/docs.sh, which makes docs/python.md current too)")
endif()
message(STATUS "${PAGE} is current")
