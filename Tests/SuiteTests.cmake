# Run at ctest time for one test binary: lists its tests (again only when the binary changed) and adds
# one CTest entry per test suite, named <group>.<suite>, that runs the suite in one process. Starting a
# test process costs more than most tests (loading Qt and relocating the binary), so one process per
# suite keeps the suite fast while a failure still names its suite and, in its output, its test.
# Tests whose name holds "TwoMonitors" get an entry each, so a display with two monitors can rerun them.
# An offscreen binary also gets one entry, <group>.WholeBinary (label "whole"), that runs all of its
# tests in one process, in order: what one suite leaves behind for the next (a global event filter,
# an application attribute, a singleton, a setting) shows there and nowhere else.
#
# Expects: cmake (its path), binary, group, listing (cache file), emulator (list, may be empty), labels, environment,
# serial (TRUE/FALSE), display_runner (scripts/on-ctest-display.sh).

if(NOT EXISTS "${binary}")
  add_test("${group}.NOT_BUILT" "${binary}")
  return()
endif()

if(NOT EXISTS "${listing}" OR "${binary}" IS_NEWER_THAN "${listing}")
  execute_process(
    COMMAND "${cmake}" -E env QT_QPA_PLATFORM=offscreen ${emulator} "${binary}" --gtest_list_tests
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(WARNING "Listing the tests of ${binary} failed (${result}): ${errors}")
    add_test("${group}.LISTING_FAILED" "${binary}" --gtest_list_tests)
    return()
  endif()
  file(WRITE "${listing}" "${output}")
endif()

file(STRINGS "${listing}" lines)
set(suite "")
set(suites "")
set(single "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  ([^ ]+)" AND suite)
    set(name "${CMAKE_MATCH_1}")
    math(EXPR count_${suite} "${count_${suite}} + 1")
    if(name MATCHES "TwoMonitors")
      list(APPEND single "${suite}.${name}")
    endif()
  endif()
endforeach()

# A property given an empty value would drop out of the list and pair the rest off wrongly.
set(properties "")
if(labels)
  list(APPEND properties LABELS "${labels}")
endif()
set(command ${emulator} "${binary}")
if(serial)
  # Under `TESSARUNE_XVFB_DISPLAYS=N scripts/with-xvfb.sh` each test takes one of the N displays;
  # on a single display they run one at a time.
  if(DEFINED ENV{TESSARUNE_XVFB_RESOURCES})
    list(APPEND properties RESOURCE_GROUPS displays:1)
    set(command "${display_runner}" ${command})
  else()
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
endif()
if(environment)
  list(APPEND properties ENVIRONMENT "${environment}")
endif()

foreach(suite IN LISTS suites)
  set(filter "${suite}.*")
  if(single)
    string(APPEND filter ":-*TwoMonitors*")
  endif()
  add_test("${group}.${suite}" ${command} "--gtest_filter=${filter}" --gtest_brief=1)
  # Without timings of an earlier run (a fresh clone), the suites with the most tests start first, so
  # that a long one does not end the run alone.
  set_tests_properties("${group}.${suite}" PROPERTIES ${properties} COST ${count_${suite}})
endforeach()
if(NOT serial)
  set(total 0)
  foreach(suite IN LISTS suites)
    math(EXPR total "${total} + ${count_${suite}}")
  endforeach()
  add_test("${group}.WholeBinary" ${command} --gtest_brief=1)
  # Labels given again add to those already there.
  set_tests_properties("${group}.WholeBinary" PROPERTIES ${properties} COST ${total} LABELS whole)
endif()
foreach(test IN LISTS single)
  add_test("${group}.${test}" ${command} "--gtest_filter=${test}" --gtest_brief=1)
  set_tests_properties("${group}.${test}" PROPERTIES ${properties} COST 1)
endforeach()
