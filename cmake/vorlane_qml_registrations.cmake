# cmake -DIN=<registrations> -DOUT=<copy> -DHEADERS=<name=path;...> -P vorlane_qml_registrations.cmake
#
# Copies a module's generated type registrations with each `#include <name.h>` of a header of the
# module made `#include "<project path>"`. A bare include that names no header of the module stops
# the build: it would be found, if at all, by a search path the screens do not have.
file(READ ${IN} text)
foreach(entry IN LISTS HEADERS)
  string(REGEX MATCH "^([^=]+)=(.+)$" _ ${entry})
  set(path_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
string(REGEX MATCHALL "#include <[^>/]+>" bare "${text}")
foreach(include IN LISTS bare)
  string(REGEX REPLACE "#include <([^>]+)>" "\\1" name "${include}")
  if(NOT DEFINED path_of_${name})
    message(FATAL_ERROR "${IN}: includes <${name}>, which is no QML-registered header of its module")
  endif()
  string(REPLACE "${include}" "#include \"${path_of_${name}}\"" text "${text}")
endforeach()
# Written only when it changes, so that the module is not recompiled for nothing.
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
