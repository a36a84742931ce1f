# Run by ctest before it runs anything (see pg_test_suites in PigmoraModules.cmake):
# lists the tests of one test program and adds one ctest test per GoogleTest suite.
# Expects: exe (the program), prefix (name prefix, the test folder).
if(NOT EXISTS "${exe}")
  add_test("${prefix}/NOT_BUILT" "${exe}")
  return()
endif()
execute_process(COMMAND "${exe}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 300)
if(NOT rc EQUAL 0)
  # Keep the failure visible as a failing test instead of hiding the program's tests.
  add_test("${prefix}/LISTING_FAILED" "${exe}" --gtest_list_tests)
  return()
endif()
# A list item per line; brackets and semicolons in parameter names must not
# split or escape anything.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "[" "(" listing "${listing}")
string(REPLACE "]" ")" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# Until ctest has timed a run, it starts tests in this cost order: the programs
# with windows hold the longest suites, and one of them started last would end
# the run alone on one core.
if(prefix MATCHES "(^|/)qt$")
  set(cost 10)
else()
  set(cost 0)
endif()
# Count each suite's tests: a suite past kSuiteShard tests is split into shards
# (GoogleTest's own sharding over the suite's filter), so that no single ctest
# test holds dozens of window tests end to end.
set(kSuiteShard 8)
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." (a typed suite adds
  # "  # TypeParam = ..."); test lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [A-Za-z0-9_/]" AND suites)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()
# Small suites of one program run together, up to kSuiteShard tests a
# process: a program built with the sanitizers spends a fifth to a third of a
# second starting and ending, more than most small suites take to run. A
# group is named after its suites joined by "+", so `ctest -R <folder>/<suite>`
# still finds it.
set(group "")
set(group_filter "")
set(group_count 0)
macro(pg_flush_group)
  if(group)
    add_test("${prefix}/${group}" "${exe}" "--gtest_filter=${group_filter}")
    set_tests_properties("${prefix}/${group}" PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" COST ${cost})
  endif()
  set(group "")
  set(group_filter "")
  set(group_count 0)
endmacro()
foreach(suite IN LISTS suites)
  math(EXPR shards "(${count_${suite}} + ${kSuiteShard} - 1) / ${kSuiteShard}")
  if(shards LESS 2)
    math(EXPR joined "${group_count} + ${count_${suite}}")
    if(joined GREATER kSuiteShard)
      pg_flush_group()
    endif()
    if(group)
      string(APPEND group "+${suite}")
      string(APPEND group_filter ":${suite}.*")
    else()
      set(group "${suite}")
      set(group_filter "${suite}.*")
    endif()
    math(EXPR group_count "${group_count} + ${count_${suite}}")
  else()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      set(name "${prefix}/${suite}:${shard}")
      add_test("${name}" "${exe}" "--gtest_filter=${suite}.*")
      set_tests_properties("${name}" PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
        COST ${cost})
    endforeach()
  endif()
endforeach()
pg_flush_group()
