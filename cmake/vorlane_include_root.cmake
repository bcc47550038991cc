# vorlane_include_root(<target> [PUBLIC|PRIVATE|INTERFACE] <path>...): gives <target> an include root of its
# own in the build tree, holding links to the named folders or files of the source tree (paths
# from the source root, as includes name them), as an include directory of the given scope
# (PUBLIC unless told). The root's path is in the target's property VORLANE_INCLUDE_ROOT.
#
# The libraries of the application never have the source root as an include directory: a target
# finds only the headers of its own root and of the roots of what it links, so an include of a
# library it does not link, such as a layer above it, fails to build.
function(vorlane_include_root target)
  set(paths ${ARGN})
  set(scope PUBLIC)
  list(GET paths 0 first)
  if(first MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
    set(scope ${first})
    list(REMOVE_AT paths 0)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  # Made afresh at each configure, so that a folder taken out of a root is gone from it.
  file(REMOVE_RECURSE ${root})
  foreach(path ${paths})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "vorlane_include_root(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
  set_property(TARGET ${target} PROPERTY VORLANE_INCLUDE_ROOT ${root})
endfunction()
