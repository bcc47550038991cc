# The screens: each folder of app/ui/ is one QML module, Vorlane.<Area> (ui/flow is Vorlane.Flow,
# ui/scene_location is Vorlane.SceneLocation), backed by the static library vorlane_ui_<folder> of
# its QML files and C++ view models. Qt gives each module a backing target of its own; the
# libraries are linked whole into the one shared vorlane_app.
#
# A file dropped into a folder joins that folder's module (cmake runs again: the folders are
# globbed). What a module's QML files import (`import Vorlane.<Area>`) is linked to it, so its
# view models see those modules' headers; so is an area whose header its view models include.
# Linking orders nothing but the link: a module compiles beside the layers below it and beside
# the modules it imports. The configuration stops on what would make a type ambiguous or
# a screen found by path: two QML files or two QML-registered headers of one name, `import Vorlane`
# without an area, an import of a folder or a file, a `.qml` path in a QML file, an import of an
# area that does not exist, a literal colour outside Theme.qml.

set(VORLANE_QML_REGISTERED "QML_ELEMENT|QML_NAMED_ELEMENT|QML_VALUE_TYPE|QML_SINGLETON|QML_ANONYMOUS|QML_INTERFACE")

# The module name of a folder: "scene_location" -> "SceneLocation".
function(vorlane_qml_area_uri out folder)
  string(REPLACE "_" ";" words ${folder})
  set(name "")
  foreach(w IN LISTS words)
    string(SUBSTRING ${w} 0 1 first)
    string(SUBSTRING ${w} 1 -1 rest)
    string(TOUPPER ${first} first)
    string(APPEND name ${first}${rest})
  endforeach()
  set(${out} Vorlane.${name} PARENT_SCOPE)
endfunction()

# vorlane_qml_modules(<folder of areas, from app/> LINKS <target>...): one module per folder;
# sets VORLANE_QML_MODULE_TARGETS and VORLANE_QML_MODULE_URIS in the caller's scope.
function(vorlane_qml_modules root)
  cmake_parse_arguments(PARSE_ARGV 1 M "" "" "LINKS")
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${root})
  file(RELATIVE_PATH project_root ${PROJECT_SOURCE_DIR} ${base})
  file(GLOB_RECURSE all RELATIVE ${base} CONFIGURE_DEPENDS ${base}/*.qml ${base}/*.cpp ${base}/*.h)
  set(areas "")
  foreach(f IN LISTS all)
    if(NOT f MATCHES "/")
      message(FATAL_ERROR "${root}/${f}: screens live in a folder of ${root}/, one QML module each")
    endif()
    string(REGEX REPLACE "/.*" "" area ${f})
    if(NOT area MATCHES "^[a-z][a-z0-9_]*$")
      message(FATAL_ERROR "${root}/${area}: not an area name (lower-case letters, digits and underscores)")
    endif()
    list(APPEND areas ${area})
  endforeach()
  list(REMOVE_DUPLICATES areas)
  list(SORT areas)

  # What each area holds, and the names that must stay unique across all of them.
  foreach(area IN LISTS areas)
    vorlane_qml_area_uri(uri ${area})
    set(uri_of_${uri} ${area})
    file(GLOB_RECURSE qml CONFIGURE_DEPENDS ${base}/${area}/*.qml)
    file(GLOB_RECURSE cxx CONFIGURE_DEPENDS ${base}/${area}/*.cpp ${base}/${area}/*.h)
    set(qml_of_${area} ${qml})
    set(cxx_of_${area} ${cxx})
    foreach(f IN LISTS qml)
      get_filename_component(name ${f} NAME)
      if(DEFINED qml_named_${name})
        message(FATAL_ERROR "Two QML files named ${name}: ${qml_named_${name}} and ${f}; rename one")
      endif()
      set(qml_named_${name} ${f})
    endforeach()
    foreach(f IN LISTS cxx)
      if(NOT f MATCHES "\\.h$")
        continue()
      endif()
      file(STRINGS ${f} registered REGEX "${VORLANE_QML_REGISTERED}")
      if(NOT registered)
        continue()
      endif()
      get_filename_component(name ${f} NAME)
      if(DEFINED header_named_${name})
        message(FATAL_ERROR "Two QML-registered headers named ${name}: ${header_named_${name}} and ${f}; "
          "the type registrations would not tell them apart; rename one")
      endif()
      set(header_named_${name} ${f})
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${f})
      list(APPEND registered_of_${area} "${name}=${path}")
    endforeach()
  endforeach()

  # The imports of each area's QML files, checked, and colours, which come from Theme alone.
  set(colour "\"#[0-9A-Fa-f]+\"|Qt\\.(rgba|hsla|hsva|lighter|darker|tint)\\(|[cC]olor:[ \t]*\"[a-z]+\"")
  foreach(area IN LISTS areas)
    set(imports "")
    foreach(f IN LISTS qml_of_${area})
      file(STRINGS ${f} lines REGEX "^[ \t]*import[ \t]|\\.qml[\"']|${colour}")
      foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*import[ \t]+[\"']")
          message(FATAL_ERROR "${f}: imports a folder or file (${line}); import the area's module, Vorlane.<Area>")
        elseif(line MATCHES "^[ \t]*import[ \t]+Vorlane[ \t]*(;|$|[0-9])")
          message(FATAL_ERROR "${f}: `import Vorlane` names no module; import Vorlane.Common, Vorlane.<Area>")
        elseif(line MATCHES "^[ \t]*import[ \t]+(Vorlane\\.[A-Za-z0-9_.]+)")
          set(imported ${CMAKE_MATCH_1})
          if(NOT DEFINED uri_of_${imported})
            message(FATAL_ERROR "${f}: imports ${imported}, which no folder of ${root}/ is")
          endif()
          if(NOT uri_of_${imported} STREQUAL area)
            list(APPEND imports ${uri_of_${imported}})
          endif()
        elseif(line MATCHES "${colour}" AND NOT line MATCHES "olor:[ \t]*\"transparent\"" AND NOT f MATCHES "/Theme\\.qml$")
          message(FATAL_ERROR "${f}: a literal colour (${line}); colours come from Theme")
        elseif(line MATCHES "\\.qml[\"']")
          message(FATAL_ERROR "${f}: names a QML file (${line}); open screens by type, e.g. "
            "`Component { QRCodeLogin {} }`")
        endif()
      endforeach()
    endforeach()
    # A view model that includes another area's header links that area too.
    foreach(f IN LISTS cxx_of_${area})
      file(STRINGS ${f} lines REGEX "^#include \"${project_root}/[a-z0-9_]+/")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^#include \"${project_root}/([a-z0-9_]+)/.*" "\\1" included "${line}")
        if(NOT included STREQUAL area AND included IN_LIST areas)
          list(APPEND imports ${included})
        endif()
      endforeach()
    endforeach()
    # Every module builds on the shared one: its view models derive from Common's bases.
    if(NOT area STREQUAL "common" AND "common" IN_LIST areas)
      list(APPEND imports common)
    endif()
    list(REMOVE_DUPLICATES imports)
    set(imports_of_${area} ${imports})
  endforeach()

  # Qt's generated resource and cache objects are compiled into the shared library too, some of
  # them at the end of the caller's folder. The modules share one import folder, where QML
  # tooling finds the modules each one imports.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON PARENT_SCOPE)
  set(QT_QML_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml)
  set(QT_QML_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml PARENT_SCOPE)
  set(targets "")
  set(uris "")
  foreach(area IN LISTS areas)
    vorlane_qml_area_uri(uri ${area})
    set(target vorlane_ui_${area})
    # What the module's view models and whoever includes them compile against: the module's
    # include root, the layers below, the modules it imports. Kept apart from the library, which
    # links none of those libraries itself: a static library would take the objects of the
    # layers in, and vorlane_app links each module whole, once.
    add_library(${target}_headers INTERFACE)
    vorlane_include_root(${target}_headers INTERFACE ${project_root}/${area})
    target_link_libraries(${target}_headers INTERFACE ${M_LINKS})
    add_library(${target} STATIC ${cxx_of_${area}})
    target_link_libraries(${target} PUBLIC ${target}_headers PRIVATE vorlane_warnings)
    foreach(other IN LISTS imports_of_${area})
      target_link_libraries(${target}_headers INTERFACE vorlane_ui_${other}_headers)
    endforeach()
    # Rerun moc when files join or leave the module: the glob alone does not tell autogen. Ninja
    # orders autogen after the listing without rerunning it when the listing changes, so a changed
    # listing also drops autogen's stamp (a header-only QML type would otherwise go unregistered).
    string(REPLACE ";" "\n" listed "${cxx_of_${area}};${qml_of_${area}}")
    set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    set(listed_before "")
    if(EXISTS ${listing})
      file(READ ${listing} listed_before)
    endif()
    if(NOT listed_before STREQUAL listed)
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
    file(CONFIGURE OUTPUT ${listing} CONTENT "${listed}")
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${listing})

    foreach(f IN LISTS qml_of_${area})
      get_filename_component(name ${f} NAME)
      # The module's files sit at its root, whatever folder they are in.
      set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${name})
      file(STRINGS ${f} head LIMIT_COUNT 5)
      if(head MATCHES "pragma Singleton")
        set_source_files_properties(${f} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
      endif()
    endforeach()
    set(resources "")
    if(area STREQUAL "common" AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/assets)
      # Images and other files the screens show: qrc:/qt/qml/Vorlane/Common/assets/...
      file(GLOB_RECURSE resources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
    endif()
    set(depends QtQuick)
    foreach(other IN LISTS imports_of_${area})
      vorlane_qml_area_uri(other_uri ${other})
      list(APPEND depends ${other_uri})
    endforeach()
    qt_add_qml_module(${target}
      URI ${uri}
      VERSION 1.0
      RESOURCE_PREFIX /qt/qml
      NO_PLUGIN
      # The C++ types derive from Qt Quick's and Common's; QML tooling finds those through this.
      DEPENDENCIES ${depends}
      QML_FILES ${qml_of_${area}}
      RESOURCES ${resources})

    # The type registrations include headers by bare name, which only the folder's own include
    # directory resolves; compile a copy that includes them by their project path instead.
    get_target_property(binary_dir ${target} BINARY_DIR)
    string(TOLOWER ${target}_qmltyperegistrations.cpp generated)
    set(generated ${binary_dir}/${generated})
    get_target_property(sources ${target} SOURCES)
    if(NOT generated IN_LIST sources)
      message(FATAL_ERROR "${target}: no type registration source ${generated}; has Qt renamed it?")
    endif()
    set(rewritten ${binary_dir}/${target}_qml_registrations.cpp)
    add_custom_command(
      OUTPUT ${rewritten}
      COMMAND ${CMAKE_COMMAND} -DIN=${generated} -DOUT=${rewritten} "-DHEADERS=${registered_of_${area}}"
              -P ${PROJECT_SOURCE_DIR}/cmake/vorlane_qml_registrations.cmake
      DEPENDS ${generated} ${PROJECT_SOURCE_DIR}/cmake/vorlane_qml_registrations.cmake
      COMMENT "Type registrations of ${uri} by project path"
      VERBATIM)
    set_source_files_properties(${generated} PROPERTIES HEADER_FILE_ONLY ON)
    # It includes every view-model header: placed right after the view models, it shares their
    # unity batch and its headers are parsed once, not again in a batch of QML caches.
    get_target_property(sources ${target} SOURCES)
    list(LENGTH cxx_of_${area} own)
    list(INSERT sources ${own} ${rewritten})
    set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    set_source_files_properties(${rewritten} PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
    # Ninja gives a target's custom commands order-only dependencies on every target it links,
    # built whole, in case a command reads what they make: the QML caches and the registrations'
    # copy, and with them the module's objects, would wait until every layer below and every
    # module it imports is compiled and archived. None of them reads any of that: qmlcachegen has
    # no import path into the build's modules, so it compiles against its own module (its qmldir,
    # qmltypes and the copies of its QML files beside them) and Qt's alone, and the registrations
    # come from the module's own moc. A command that several targets share gets only the
    # dependencies they have in common: shared with a target that needs only those copies, the
    # commands keep their file dependencies and wait for nothing else. What the objects include
    # (the API records, moc output) is still made before them: that is the objects' own order.
    if(CMAKE_GENERATOR MATCHES "Ninja")
      set(own_generated ${sources})
      list(FILTER own_generated INCLUDE REGEX "/\\.rcc/qmlcache/${target}_.*\\.cpp$")
      add_custom_target(${target}_generated DEPENDS ${own_generated} ${rewritten})
      if(TARGET ${target}_tooling)
        add_dependencies(${target}_generated ${target}_tooling)
      elseif(qml_of_${area})
        message(FATAL_ERROR "${target}: no target ${target}_tooling copying its QML files; has Qt renamed it?")
      endif()
    endif()
    # Qt adds the calling folder (app/) as an include directory for its bare-name includes; that
    # would let the screens include start-up.
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    list(REMOVE_ITEM includes ${CMAKE_CURRENT_SOURCE_DIR})
    set_target_properties(${target} PROPERTIES INCLUDE_DIRECTORIES "${includes}")

    list(APPEND targets ${target})
    list(APPEND uris ${uri})
  endforeach()
  set(VORLANE_QML_MODULE_TARGETS ${targets} PARENT_SCOPE)
  set(VORLANE_QML_MODULE_URIS ${uris} PARENT_SCOPE)
endfunction()
