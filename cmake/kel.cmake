# Helpers shared by every folder's CMakeLists.

# A library of the portable core: no <windows.h>, warnings are errors in the host build so that a
# Win32 include or a sloppy conversion in the core fails the build.
function(kel_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  if(KEL_HOST)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
  kel_mark_engine_library(${name})
endfunction()

# Records the engine folder a library belongs to, for kel_check_layering.
function(kel_mark_engine_library name)
  file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}/engine" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(relative MATCHES "^\\.\\.")
    return()
  endif()
  set_target_properties(${name} PROPERTIES KEL_FOLDER "${relative}")
  set_property(GLOBAL APPEND PROPERTY KEL_ENGINE_LIBRARIES ${name})
endfunction()

# GoogleTest: Debian's packaged libraries on the host, its sources built with mingw for Windows.
function(kel_require_gtest)
  if(TARGET GTest::gtest_main)
    return()
  endif()
  if(KEL_HOST)
    find_package(GTest REQUIRED)
  else()
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  endif()
endfunction()

# The engine's layers, bottom first; folders in one layer (joined by commas) are siblings. A
# folder may include and link only folders of lower layers; archive and devtool nothing of the
# engine. Every build checks the includes (cmake/check_layering.cmake); configuring checks the
# links of the libraries that kel_core_library made.
include("${CMAKE_CURRENT_LIST_DIR}/layer_ranks.cmake")
set(KEL_ENGINE_LAYERS "base;platform;vars;run;script;dialogs;media,installer,iis;startup")

function(kel_check_layering)
  kel_layer_ranks(KEL_ENGINE_LAYERS)
  get_property(libraries GLOBAL PROPERTY KEL_ENGINE_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} KEL_FOLDER)
    get_target_property(links ${library} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(linkFolder ${link} KEL_FOLDER)
      if(NOT linkFolder OR linkFolder STREQUAL folder)
        continue()
      endif()
      if(NOT DEFINED rank_${folder} OR NOT DEFINED rank_${linkFolder})
        message(FATAL_ERROR "layering: ${library} (engine/${folder}) links ${link} "
                            "(engine/${linkFolder}): a folder missing from KEL_ENGINE_LAYERS")
      endif()
      if(NOT rank_${linkFolder} LESS rank_${folder})
        message(FATAL_ERROR "layering: ${library} (engine/${folder}) must not link ${link} "
                            "(engine/${linkFolder}): links point down the layers only")
      endif()
    endforeach()
  endforeach()
  add_custom_target(kel_layering ALL
    COMMAND "${CMAKE_COMMAND}" "-DKEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "-DKEL_ENGINE_LAYERS=${KEL_ENGINE_LAYERS}"
            -P "${CMAKE_SOURCE_DIR}/cmake/check_layering.cmake"
    COMMENT "Checking the engine's include layering" VERBATIM)
endfunction()
