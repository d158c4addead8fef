# The linker's options that make the command line export what the plug-in
# module imports of the host and the platform, which the command line carries
# inside itself: each name the module leaves undefined without a version (the
# C library's have one) is exported, and required to be defined.
#   cmake -DNM=nm -DMODULE=analysis.zlx -DOUTPUT=plugin_imports.opts -P plugin_imports.cmake
execute_process(COMMAND ${NM} -D --undefined-only -P ${MODULE}
    OUTPUT_VARIABLE symbols
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(options "")
foreach(line ${lines})
    # "name U" for a strong reference; weak ones ("w") are the toolchain's.
    if(line MATCHES "^([^ @]+) U")
        string(APPEND options "--export-dynamic-symbol=${CMAKE_MATCH_1}\n--require-defined=${CMAKE_MATCH_1}\n")
    endif()
endforeach()
if(options STREQUAL "")
    message(FATAL_ERROR "${MODULE} imports nothing of the host or the platform: is it the module?")
endif()
# Written only when it changes, so a module rebuilt with the same imports
# does not relink the program.
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} previous)
endif()
if(NOT "${previous}" STREQUAL "${options}")
    file(WRITE ${OUTPUT} "${options}")
endif()
