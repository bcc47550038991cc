# The areas of a layer point one way too: each area (a folder of the layer) includes only headers
# of the areas before it in the layer's order, and the files at the layer's top include none. The
# layer is one library, so its include root cannot tell its areas apart; the build runs this check
# before it compiles the layer, and stops on an include the other way, naming it.
#
# vorlane_area_order(<layer target> <folder, from the source root> <area>...): the order, lowest
# first; a folder of the layer missing from it stops the configuration.
function(vorlane_area_order layer folder)
  set(areas ${ARGN})
  file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_SOURCE_DIR}/${folder}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/${child} AND NOT child IN_LIST areas)
      message(FATAL_ERROR "${folder}/${child}: an area missing from the areas' order of ${layer}")
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  set(target ${layer}_area_order)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  string(REPLACE ";" "," listed "${areas}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DFOLDER=${folder} -DAREAS=${listed}
            -P ${PROJECT_SOURCE_DIR}/cmake/vorlane_area_order_check.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/vorlane_area_order_check.cmake
    COMMENT "Checking the areas' order of ${folder}" VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
  add_dependencies(${layer} ${target})
endfunction()
