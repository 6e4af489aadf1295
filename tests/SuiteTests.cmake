# Run by CTest before the tests (through TEST_INCLUDE_FILES): lists the
# gtest tests of one binary and adds one CTest entry per gtest suite, named
# after the suite's filter ("Suite.*"). A suite with many tests is split into
# shards ("Suite.*#2") that each run a list of its tests by name, so that no
# entry runs much longer than the rest. The list is taken again only when the
# binary is newer than it.
#
# Set by the caller: _exe, _tests_file, _shard_size, _suite_shard_sizes
# ("Suite=size" items for suites sharded finer than _shard_size),
# _properties (the set_tests_properties arguments every entry gets, as
# CMake text) and _include (the caller's own file: when it changes, the
# list is made again).

if(NOT EXISTS "${_exe}")
  # As gtest_discover_tests does: an entry that fails, naming the binary.
  file(WRITE "${_tests_file}" "add_test([==[${_exe}_NOT_BUILT]==] [==[${_exe}_NOT_BUILT]==])\n")
  include("${_tests_file}")
  return()
endif()

if(NOT EXISTS "${_tests_file}" OR "${_exe}" IS_NEWER_THAN "${_tests_file}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${_tests_file}" OR "${_include}" IS_NEWER_THAN "${_tests_file}")
  execute_process(
    COMMAND "${_exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_err
    RESULT_VARIABLE rc
    TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${_exe} failed (${rc}):\n${listing}\n${listing_err}")
  endif()

  # Suites in the order gtest runs them; the tests of each as a list.
  set(suites "")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)")
      list(APPEND "tests_${suite}" "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set("tests_${suite}" "")
    endif()
  endforeach()

  set(script "")
  set(total 0)
  foreach(suite IN LISTS suites)
    list(LENGTH "tests_${suite}" count)
    math(EXPR total "${total} + ${count}")
    set(size ${_shard_size})
    foreach(item IN LISTS _suite_shard_sizes)
      if(item MATCHES "^${suite}=([0-9]+)$")
        set(size ${CMAKE_MATCH_1})
      endif()
    endforeach()
    math(EXPR shards "(${count} + ${size} - 1) / ${size}")
    if(shards LESS_EQUAL 1)
      set(shards 1)
      set(names "${suite}.*")
      set(filters "${suite}.*")
    else()
      # Tests dealt out in turn, so neighbours (often alike in cost) spread.
      set(names "")
      set(filters "")
      math(EXPR last "${shards} - 1")
      foreach(s RANGE ${last})
        set(filter "")
        set(i 0)
        foreach(test IN LISTS "tests_${suite}")
          math(EXPR which "${i} % ${shards}")
          if(which EQUAL s)
            string(APPEND filter ":${suite}.${test}")
          endif()
          math(EXPR i "${i} + 1")
        endforeach()
        string(SUBSTRING "${filter}" 1 -1 filter)
        math(EXPR number "${s} + 1")
        list(APPEND names "${suite}.*#${number}")
        list(APPEND filters "${filter}")
      endforeach()
    endif()
    # Larger entries first while CTest has no timings of its own yet; the
    # shards of a suite sharded finer hold long tests, so each counts as
    # the whole suite.
    if(size LESS _shard_size)
      set(cost ${count})
    else()
      math(EXPR cost "${count} / ${shards}")
    endif()
    foreach(name filter IN ZIP_LISTS names filters)
      string(APPEND script "add_test([==[${name}]==] [==[${_exe}]==] [==[--gtest_filter=${filter}]==])\n"
                           "set_tests_properties([==[${name}]==] PROPERTIES COST ${cost} ${_properties})\n")
    endforeach()
  endforeach()
  if(total EQUAL 0)
    message(FATAL_ERROR "${_exe} lists no tests")
  endif()
  file(WRITE "${_tests_file}" "${script}")
endif()
include("${_tests_file}")
