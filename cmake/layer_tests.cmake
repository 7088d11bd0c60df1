# Each row: a target, a header it sees, and a header of a folder above it. The test compiles a
# file that includes both against the target's include folder and passes only when the compiler
# stops at the second: the first shows the target still sees what it uses, the second that an
# include upwards fails to build.
set(layer_probes
  "vandrel_sexp       sexp/predicate.h         agent/nao_behavior.h"
  "vandrel_walk       walk/walk.h              sexp/predicate.h"
  "vandrel_walk       walk/walk.h              agent/nao_behavior.h"
  "vandrel_field      world/field_judgement.h  agent/nao_behavior.h"
  "vandrel_world      agent/nao_behavior.h     behaviour/hfsm.h"
  "vandrel_world      agent/nao_behavior.h     motion/walk_request.h"
  "vandrel_motion     motion/walk_request.h    behaviour/hfsm.h"
  "vandrel_behaviour  behaviour/hfsm.h         runtime/process.h"
  "vandrel_agent      behaviour/hfsm.h         runtime/process.h"
  "vandrel_monitor    monitor/scene.h          agent/nao_behavior.h"
  "vandrel-monitor    runtime/connection.h     runtime/process.h"
  "vandrel_practice_lib practice/server.h      agent/nao_behavior.h")
foreach(row ${layer_probes})
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 target)
  list(GET row 1 seen)
  list(GET row 2 above)
  if(NOT TARGET ${target})
    continue()
  endif()
  string(REGEX REPLACE "[/.]" "_" name "${target}.${above}")
  set(probe ${CMAKE_BINARY_DIR}/layer_probes/${name}.cpp)
  file(WRITE ${probe} "#include \"${seen}\"\n#include \"${above}\"\n")
  add_test(NAME layers.${name} COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only
    -I${CMAKE_BINARY_DIR}/layers/${target} ${probe})
  string(REPLACE "." "\\." pattern "${above}")
  set_tests_properties(layers.${name} PROPERTIES LABELS layers
    PASS_REGULAR_EXPRESSION "${pattern}('|:) (No such file or directory|file not found)")
endforeach()
