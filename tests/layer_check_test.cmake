# cmake -DCHECKER=.../CheckLayers.cmake -DFIXTURES=.../layer_fixtures -P layer_check_test.cmake
# The layer check on small trees whose faults are known, so that a check
# that never fails, or fails on a clean tree, does not go unseen. Every tree
# has the layers low/ and high/ above it.
cmake_policy(VERSION 3.25)

# expect(TREE PASS|FAIL [TEXT...]): the check passes or fails on TREE, and
# says every TEXT.
function(expect tree outcome)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/${tree} "-DLAYERS=low:;high:low" -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(outcome STREQUAL "PASS" AND NOT rc EQUAL 0)
    message(SEND_ERROR "${tree}: the check failed on a clean tree:\n${out}")
  elseif(outcome STREQUAL "FAIL" AND rc EQUAL 0)
    message(SEND_ERROR "${tree}: the check passed a faulty tree:\n${out}")
  endif()
  foreach(text ${ARGN})
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${tree}: the check did not say \"${text}\":\n${out}")
    endif()
  endforeach()
endfunction()

# A diamond (a -> b -> c and a -> c), files including their own header, and
# an include down from high/: no fault.
expect(clean PASS)
# b.cpp includes c.h and c.cpp includes b.h; a only leads into the cycle,
# so it is not part of it.
expect(cycle FAIL "low: include cycle b -> c -> b" "low/b.cpp includes low/c.h" "low/c.cpp includes low/b.h")
expect(upward FAIL "low/a.cpp: includes from high/, a layer that is not below low/")
