# Runs the layer check on a tree and expects it to report exactly the
# includes marked "wrong way" in the tree's files, and to fail if and only if
# there is one.
#   cmake -DROOT=<tree> -DCHECK=<CheckLayers.cmake> -P ExpectLayerCheck.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
string(REGEX MATCHALL "[^\n]*: includes \"[^\"]*\"" reported "${err}")

set(expected "")
file(GLOB files "${ROOT}/*/*.cpp" "${ROOT}/*/*.h")
foreach(file IN LISTS files)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(folder "${dir}" NAME)
  file(STRINGS "${file}" lines REGEX "wrong way")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]*)\".*$" "\\1" included "${line}")
    if(NOT included MATCHES "/")
      set(included "${folder}/${included}")
    endif()
    list(APPEND expected "${file}: includes \"${included}\"")
  endforeach()
endforeach()

list(SORT reported)
list(SORT expected)
if(NOT reported STREQUAL expected)
  list(JOIN expected "\n  " e)
  list(JOIN reported "\n  " r)
  message(FATAL_ERROR "Expected the check to report:\n  ${e}\nIt reported:\n  ${r}\n${err}")
endif()
if(expected AND rc EQUAL 0)
  message(FATAL_ERROR "The check reported wrong-way includes but did not fail")
endif()
if(NOT expected AND NOT rc EQUAL 0)
  message(FATAL_ERROR "The check failed on a tree without wrong-way includes:\n${err}")
endif()
list(LENGTH expected n)
message(STATUS "${n} wrong-way includes reported as expected")
