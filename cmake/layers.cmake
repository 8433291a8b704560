# Layers the build enforces. Every layer's headers are reached as "<layer>/...", but no library
# sees src/ itself: each gets an include root of its own under ${ZB_LAYER_DIR} that holds only a
# link to its own folder. A library links only the layers below it, so it sees their roots and
# nothing above: an include up a layer is a missing header.
set(ZB_LAYER_DIR ${CMAKE_BINARY_DIR}/layers)

# Makes ${ZB_LAYER_DIR}/<root>/<path> a link to <source> (a folder or a file).
function(zb_link root path source)
  set(link ${ZB_LAYER_DIR}/${root}/${path})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${link} SYMBOLIC)
endfunction()

# Drops the file links an earlier configure put in ${ZB_LAYER_DIR}/<dir>, so that a renamed or
# removed file is gone from the root too. Only links are removed, never what they point at.
function(zb_clear_links dir)
  file(GLOB old LIST_DIRECTORIES true ${ZB_LAYER_DIR}/${dir}/*)
  foreach(path ${old})
    if(IS_SYMLINK ${path})
      file(REMOVE ${path})
    endif()
  endforeach()
endfunction()

# zb_layer(<target> <folder> [FILES_ONLY] [EXCLUDE <file>...])
# A static library of the .cpp files under src/<folder>, whose public include root shows that
# folder as "<folder>/...". FILES_ONLY compiles and shows only the files directly in the folder,
# not its subfolders (the engine core, whose backends are libraries of their own). EXCLUDE leaves
# out sources by name (the executable's main).
function(zb_layer name folder)
  cmake_parse_arguments(arg "FILES_ONLY" "" "EXCLUDE" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/src/${folder})
  if(arg_FILES_ONLY)
    zb_clear_links(${name}/${folder})
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(h ${headers})
      get_filename_component(file ${h} NAME)
      zb_link(${name} ${folder}/${file} ${h})
    endforeach()
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    zb_link(${name} ${folder} ${dir})
  endif()
  foreach(file ${arg_EXCLUDE})
    list(REMOVE_ITEM srcs ${dir}/${file})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${ZB_LAYER_DIR}/${name})
endfunction()
