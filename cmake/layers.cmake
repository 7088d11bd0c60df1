# One static library per folder of the player, each compiled against a folder of its own that
# holds links to just the sources it may include (build/layers/<target>/). An include of a
# folder above it then fails to build, where a shared include root would let it pass.
#
#   vandrel_layer(<library> SOURCES <files or globs, relative to the root>...
#                 [EXCLUDE <files>...] [SEES <folders or headers, relative to the root>...]
#                 [LINKS <libraries>...])
#   vandrel_program(<executable> SOURCES ... SEES ... LINKS ...)   the same for a program
#
# A target sees its own sources' folders without naming them. SEES names headers one by one
# where a folder may read a header of another but nothing else of it; a header of a folder the
# target sees whole is left to that folder's link.

# Makes build/layers/<target>/ with a link for each entry and compiles <target> against it.
function(vandrel_sees target)
  set(sees ${ARGN})
  list(REMOVE_DUPLICATES sees)
  set(whole "")
  foreach(entry ${sees})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${entry})
      list(APPEND whole ${entry})
    endif()
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  # Removes the links, never what they point to.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(entry ${sees})
    get_filename_component(folder ${entry} DIRECTORY)
    # A header inside a folder seen whole: linking it there would write into the source tree.
    if(NOT folder IN_LIST whole)
      get_filename_component(parent ${root}/${entry} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# The target's sources and the folders they lie in: `out_sources`, `out_folders`.
function(vandrel_sources out_sources out_folders)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;EXCLUDE")
  set(sources "")
  set(folders "")
  foreach(pattern ${arg_SOURCES})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
    list(APPEND sources ${found})
    get_filename_component(folder ${pattern} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  foreach(file ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  set(${out_sources} ${sources} PARENT_SCOPE)
  set(${out_folders} ${folders} PARENT_SCOPE)
endfunction()

function(vandrel_layer library)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;EXCLUDE;SEES;LINKS")
  vandrel_sources(sources folders SOURCES ${layer_SOURCES} EXCLUDE ${layer_EXCLUDE})
  add_library(${library} STATIC ${sources})
  vandrel_sees(${library} ${folders} ${layer_SEES})
  target_link_libraries(${library} PUBLIC ${layer_LINKS})
endfunction()

function(vandrel_program program)
  cmake_parse_arguments(PARSE_ARGV 1 program "" "" "SOURCES;SEES;LINKS")
  add_executable(${program} ${program_SOURCES})
  vandrel_sees(${program} ${program_SEES})
  target_link_libraries(${program} PRIVATE ${program_LINKS})
endfunction()
