# Run at every build (cmake -P): every #include of "engine/<folder>/..." in the engine must name a
# folder of a lower layer than the including file's (KEL_ENGINE_LAYERS, cmake/kel.cmake), and
# archive and devtool include nothing of the engine. A violation fails the build with file:line.
include("${CMAKE_CURRENT_LIST_DIR}/layer_ranks.cmake")
kel_layer_ranks(KEL_ENGINE_LAYERS)

set(violations "")
file(GLOB_RECURSE sources RELATIVE "${KEL_SOURCE_DIR}"
  "${KEL_SOURCE_DIR}/engine/*.h" "${KEL_SOURCE_DIR}/engine/*.cpp"
  "${KEL_SOURCE_DIR}/archive/*.h" "${KEL_SOURCE_DIR}/archive/*.cpp"
  "${KEL_SOURCE_DIR}/devtool/*.h" "${KEL_SOURCE_DIR}/devtool/*.cpp")
foreach(source IN LISTS sources)
  file(STRINGS "${KEL_SOURCE_DIR}/${source}" includes REGEX "^#include \"engine/")
  if(NOT includes)
    continue()
  endif()
  if(NOT source MATCHES "^engine/([a-z0-9_]+)/")
    list(APPEND violations "${source}: outside the engine, includes the engine: ${includes}")
    continue()
  endif()
  set(folder "${CMAKE_MATCH_1}")
  if(NOT DEFINED rank_${folder})
    list(APPEND violations "${source}: engine/${folder} is missing from KEL_ENGINE_LAYERS")
    continue()
  endif()
  foreach(line IN LISTS includes)
    string(REGEX MATCH "engine/([a-z0-9_]+)/" _ "${line}")
    set(target "${CMAKE_MATCH_1}")
    if(target STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED rank_${target} OR NOT rank_${target} LESS rank_${folder})
      list(APPEND violations "${source}: engine/${folder} must not include ${line}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "The engine's layers point down only (cmake/kel.cmake):\n  ${text}")
endif()
